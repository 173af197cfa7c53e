#include "host/smbios/smbios_system_memory.h"

#include <algorithm>
#include <set>

#include "host/smbios/smbios_sizes.h"

namespace host::smbios {
namespace {

constexpr uint8_t kArrayType = 16, kDeviceType = 17;

// The array's use byte, and its value for the memory that the system runs on.
constexpr size_t kUseOffset = 0x05;
constexpr uint64_t kSystemMemory = 0x03;

// The device's array handle and its size words. A size of 0 is an empty socket, and
// kSizeExtended defers to the extended size where the structure has one (older structures end
// before it, and then the word means 32767 MB).
constexpr size_t kArrayHandleOffset = 0x04, kSizeOffset = 0x0C, kExtendedSizeOffset = 0x1C;
constexpr uint64_t kKilobytesPerMegabyte = 1024;

/// The device's size in KiB as the memory component reads it; 0 for an empty socket, an unknown
/// size or a structure that ends before its size.
uint64_t DeviceKilobytes(const Structure& device) {
    const std::optional<uint64_t> word = device.Number(kSizeOffset, 2);
    if (!word || *word == kSizeUnknown) return 0;
    if (*word == kSizeExtended) {
        if (const std::optional<uint64_t> extended = device.Number(kExtendedSizeOffset, 4))
            return (*extended & kExtendedSizeMask) * kKilobytesPerMegabyte;
    }
    if (*word & kSizeInKilobytes) return *word & kSizeMask;
    return *word * kKilobytesPerMegabyte;
}

}  // namespace

bool PlacesSystemMemory(std::span<const Structure> structures) {
    std::set<uint16_t> systemArrays;
    for (const Structure& array : structures) {
        if (array.Type() == kArrayType && array.Number(kUseOffset, 1) == kSystemMemory)
            systemArrays.insert(array.Handle());
    }
    return std::any_of(structures.begin(), structures.end(), [&](const Structure& device) {
        const std::optional<uint64_t> array = device.Number(kArrayHandleOffset, 2);
        return device.Type() == kDeviceType && array && systemArrays.contains(static_cast<uint16_t>(*array)) &&
               DeviceKilobytes(device) != 0;
    });
}

}  // namespace host::smbios
