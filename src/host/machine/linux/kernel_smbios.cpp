#include "host/machine/linux/kernel_smbios.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/hardware.h"
#include "host/little_endian.h"
#include "host/smbios/smbios.h"
#include "host/smbios/smbios_sizes.h"

namespace host {

namespace {

// Structure types and the handles given to them here.
constexpr uint8_t kSystemType = 1, kCacheType = 7, kArrayType = 16, kDeviceType = 17, kMappedType = 20;
constexpr uint16_t kSystemHandle = 0x0100, kCacheHandle = 0x0700, kArrayHandle = 0x1000, kDeviceHandle = 0x1100,
                   kMappedHandle = 0x1400;

// Field values.
constexpr uint8_t kUnknown = 0x02;  // the "unknown" of every enumerated byte used here
constexpr uint8_t kOnSystemBoard = 0x03;
constexpr uint8_t kSystemMemory = 0x03;
constexpr uint16_t kNoErrorInformation = 0xFFFE;
constexpr uint16_t kUnknownWidth = 0xFFFF;
constexpr uint16_t kUnknownDetail = 0x0004;
constexpr uint16_t kNoMappedArray = 0xFFFF;
constexpr uint8_t kUnknownPartitionRow = 0xFF;
constexpr uint16_t kUnknownSram = 0x0002;
// Cache configuration: bit 7 enabled, bits 9:8 operational mode 3 (unknown), bits 2:0 level - 1.
constexpr uint16_t kCacheEnabledModeUnknown = 0x0380;

/// A structure's formatted area, little-endian as SMBIOS has it.
class Formatted {
public:
    Formatted& Byte(uint8_t value) { return Put(value, 1); }
    Formatted& Word(uint16_t value) { return Put(value, 2); }
    Formatted& Dword(uint32_t value) { return Put(value, 4); }
    Formatted& Qword(uint64_t value) { return Put(value, 8); }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    Formatted& Put(uint64_t value, size_t width) {
        AppendLittleEndian(mBytes, value, width);
        return *this;
    }
    std::vector<uint8_t> mBytes;
};

std::vector<uint8_t> SystemStructure() {
    // Nothing of the firmware's own strings is known here.
    return Formatted()
        .Byte(0)              // manufacturer
        .Byte(0)              // product name
        .Byte(0)              // version
        .Byte(0)              // serial number
        .Qword(~uint64_t{0})  // UUID, all ones: not present
        .Qword(~uint64_t{0})
        .Byte(kUnknown)  // wake-up type
        .Byte(0)         // SKU number
        .Byte(0)         // family
        .Bytes();
}

uint16_t CacheSize16(uint64_t kilobytes) {
    if (kilobytes <= smbios::kCacheWordMask) return static_cast<uint16_t>(kilobytes);
    const uint64_t units = kilobytes / smbios::kCacheCoarseUnit;
    if (units <= smbios::kCacheWordMask) return static_cast<uint16_t>(smbios::kCacheWordCoarse | units);
    return smbios::kCacheSizeWider;
}

uint32_t CacheSize32(uint64_t kilobytes) {
    if (kilobytes <= smbios::kCacheDwordMask) return static_cast<uint32_t>(kilobytes);
    const uint64_t units = std::min<uint64_t>(kilobytes / smbios::kCacheCoarseUnit, smbios::kCacheDwordMask);
    return static_cast<uint32_t>(smbios::kCacheDwordCoarse | units);
}

std::vector<uint8_t> CacheStructure(const KernelCache& cache) {
    return Formatted()
        .Byte(1)  // socket designation: string 1
        .Word(static_cast<uint16_t>(kCacheEnabledModeUnknown | (cache.level - 1)))
        .Word(CacheSize16(cache.kilobytes))   // maximum size
        .Word(CacheSize16(cache.kilobytes))   // installed size
        .Word(kUnknownSram)                   // supported SRAM type
        .Word(kUnknownSram)                   // current SRAM type
        .Byte(0)                              // speed: unknown
        .Byte(kUnknown)                       // error correction
        .Byte(kUnknown)                       // system cache type
        .Byte(kUnknown)                       // associativity
        .Dword(CacheSize32(cache.kilobytes))  // maximum size 2
        .Dword(CacheSize32(cache.kilobytes))  // installed size 2
        .Bytes();
}

std::vector<uint8_t> ArrayStructure(uint64_t bytes) {
    const uint64_t kilobytes = bytes / 1024;
    const bool extended = kilobytes >= smbios::kCapacityExtended;
    return Formatted()
        .Byte(kOnSystemBoard)
        .Byte(kSystemMemory)
        .Byte(kUnknown)  // error correction
        .Dword(extended ? smbios::kCapacityExtended : static_cast<uint32_t>(kilobytes))
        .Word(kNoErrorInformation)
        .Word(1)  // memory devices
        .Qword(extended ? bytes : 0)
        .Bytes();
}

std::vector<uint8_t> DeviceStructure(uint64_t bytes) {
    const uint64_t megabytes = bytes >> 20;
    const bool extended = megabytes >= smbios::kSizeExtended;
    return Formatted()
        .Word(kArrayHandle)
        .Word(kNoErrorInformation)
        .Word(kUnknownWidth)  // total width
        .Word(kUnknownWidth)  // data width
        .Word(extended ? smbios::kSizeExtended : static_cast<uint16_t>(megabytes))
        .Byte(kUnknown)  // form factor
        .Byte(0)         // device set: none
        .Byte(1)         // device locator: string 1
        .Byte(0)         // bank locator: none
        .Byte(kUnknown)  // memory type
        .Word(kUnknownDetail)
        .Word(0)  // speed: unknown
        .Byte(0)  // manufacturer
        .Byte(0)  // serial number
        .Byte(0)  // asset tag
        .Byte(0)  // part number
        .Byte(0)  // attributes: rank unknown
        .Dword(extended ? static_cast<uint32_t>(std::min<uint64_t>(megabytes, smbios::kExtendedSizeMask)) : 0)
        .Word(0)  // configured speed: unknown
        .Bytes();
}

// The range from address 0 to the end of the memory, holes and all: the one device holds every
// address that the kernel can give out.
std::vector<uint8_t> MappedRangeStructure(uint64_t bytes) {
    const uint64_t kilobytes = bytes / 1024;
    const bool extended = kilobytes > smbios::kMappedExtended;
    return Formatted()
        .Dword(extended ? smbios::kMappedExtended : 0)  // start, KiB
        .Dword(extended ? smbios::kMappedExtended : static_cast<uint32_t>(kilobytes - 1))
        .Word(kDeviceHandle)
        .Word(kNoMappedArray)
        .Byte(kUnknownPartitionRow)
        .Byte(0)   // interleave position: not interleaved
        .Byte(0)   // interleaved data depth
        .Qword(0)  // extended start, bytes
        .Qword(extended ? bytes - 1 : 0)
        .Bytes();
}

}  // namespace

SmbiosTables BuildKernelSmbios(const KernelMemoryFacts& facts) {
    SmbiosBuilder builder;
    builder.Add(kSystemType, kSystemHandle, SystemStructure());
    if (facts.largestCache) {
        const std::string designation = "L" + std::to_string(facts.largestCache->level) + " (reported by the kernel)";
        builder.Add(kCacheType, kCacheHandle, CacheStructure(*facts.largestCache), {designation});
    }
    // Less than a mebibyte would read as an empty socket: leave the memory out rather than say so.
    if (facts.memoryBytes && *facts.memoryBytes >= (uint64_t{1} << 20)) {
        builder.Add(kArrayType, kArrayHandle, ArrayStructure(*facts.memoryBytes));
        builder.Add(kDeviceType, kDeviceHandle, DeviceStructure(*facts.memoryBytes), {kKernelMemoryLocator});
        builder.Add(kMappedType, kMappedHandle, MappedRangeStructure(facts.memoryEnd.value_or(*facts.memoryBytes)));
    }
    return builder.Build();
}

}  // namespace host
