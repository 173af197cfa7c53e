#include "host/memory_device_size.h"

#include "host/smbios/smbios_sizes.h"

namespace host {

std::optional<MemoryDeviceSize> DecodeMemoryDeviceSize(uint16_t word, std::optional<uint64_t> extendedSize) {
    using namespace smbios;
    if (word == kSizeUnknown) return std::nullopt;
    if (word & kSizeInKilobytes) return MemoryDeviceSize{static_cast<uint64_t>(word & kSizeMask), true};
    if (word == kSizeExtended && extendedSize) return MemoryDeviceSize{*extendedSize & kExtendedSizeMask, false};
    return MemoryDeviceSize{word, false};
}

}  // namespace host
