#include "host/smbios/smbios_system_memory.h"

#include <algorithm>
#include <set>

#include "host/memory_device_size.h"

namespace host::smbios {
namespace {

constexpr uint8_t kArrayType = 16, kDeviceType = 17;

// The array's use byte, and its value for the memory that the system runs on.
constexpr size_t kUseOffset = 0x05;
constexpr uint64_t kSystemMemory = 0x03;

// The device's array handle and its size words.
constexpr size_t kArrayHandleOffset = 0x04, kSizeOffset = 0x0C, kExtendedSizeOffset = 0x1C;

/// The device's size in KiB as the memory component reads it; 0 for an empty socket, an unknown
/// size or a structure that ends before its size.
uint64_t DeviceKilobytes(const Structure& device) {
    const std::optional<uint64_t> word = device.Number(kSizeOffset, 2);
    if (!word) return 0;
    const std::optional<MemoryDeviceSize> size =
        DecodeMemoryDeviceSize(static_cast<uint16_t>(*word), device.Number(kExtendedSizeOffset, 4));
    return size ? size->Kilobytes() : 0;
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
