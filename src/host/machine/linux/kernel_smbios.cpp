#include "host/machine/linux/kernel_smbios.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/smbios/smbios.h"

namespace host {

namespace {

constexpr const char* kDeviceLocator = "System memory (reported by the kernel, not by the firmware)";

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

// Size fields too small for the value point at a wider field.
constexpr uint32_t kUseExtendedCapacity = 0x80000000;  // type 16, KiB
constexpr uint16_t kUseExtendedSize = 0x7FFF;          // type 17, MiB
constexpr uint32_t kUseExtendedAddress = 0xFFFFFFFF;   // type 20, KiB
constexpr uint16_t kUseCacheSize2 = 0xFFFF;            // type 7
constexpr uint16_t kCache64KiBGranularity = 0x8000;
constexpr uint32_t kCache64KiBGranularity2 = 0x80000000;

/// A structure's formatted area, little-endian as SMBIOS has it.
class Formatted {
public:
    Formatted& Byte(uint8_t value) { return Put(value, 1); }
    Formatted& Word(uint16_t value) { return Put(value, 2); }
    Formatted& Dword(uint32_t value) { return Put(value, 4); }
    Formatted& Qword(uint64_t value) { return Put(value, 8); }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    Formatted& Put(uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) mBytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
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
    if (kilobytes <= 0x7FFF) return static_cast<uint16_t>(kilobytes);
    if (kilobytes / 64 <= 0x7FFF) return static_cast<uint16_t>(kCache64KiBGranularity | kilobytes / 64);
    return kUseCacheSize2;
}

uint32_t CacheSize32(uint64_t kilobytes) {
    if (kilobytes <= 0x7FFFFFFF) return static_cast<uint32_t>(kilobytes);
    return static_cast<uint32_t>(kCache64KiBGranularity2 | std::min<uint64_t>(kilobytes / 64, 0x7FFFFFFF));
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
    const bool extended = kilobytes >= kUseExtendedCapacity;
    return Formatted()
        .Byte(kOnSystemBoard)
        .Byte(kSystemMemory)
        .Byte(kUnknown)  // error correction
        .Dword(extended ? kUseExtendedCapacity : static_cast<uint32_t>(kilobytes))
        .Word(kNoErrorInformation)
        .Word(1)  // memory devices
        .Qword(extended ? bytes : 0)
        .Bytes();
}

std::vector<uint8_t> DeviceStructure(uint64_t bytes) {
    const uint64_t megabytes = bytes >> 20;
    const bool extended = megabytes >= kUseExtendedSize;
    return Formatted()
        .Word(kArrayHandle)
        .Word(kNoErrorInformation)
        .Word(kUnknownWidth)  // total width
        .Word(kUnknownWidth)  // data width
        .Word(extended ? kUseExtendedSize : static_cast<uint16_t>(megabytes))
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
        .Dword(extended ? static_cast<uint32_t>(std::min<uint64_t>(megabytes, 0x7FFFFFFF)) : 0)
        .Word(0)  // configured speed: unknown
        .Bytes();
}

std::vector<uint8_t> MappedRangeStructure(uint64_t bytes) {
    const uint64_t kilobytes = bytes / 1024;
    const bool extended = kilobytes > kUseExtendedAddress;
    return Formatted()
        .Dword(extended ? kUseExtendedAddress : 0)  // start, KiB
        .Dword(extended ? kUseExtendedAddress : static_cast<uint32_t>(kilobytes - 1))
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
        builder.Add(kDeviceType, kDeviceHandle, DeviceStructure(*facts.memoryBytes), {kDeviceLocator});
        builder.Add(kMappedType, kMappedHandle, MappedRangeStructure(*facts.memoryBytes));
    }
    return builder.Build();
}

}  // namespace host
