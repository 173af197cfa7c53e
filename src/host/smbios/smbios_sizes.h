// How a size field too narrow for its value says so, and points at a wider field. The decoder
// reads these forms, and the tables made from the kernel's facts write them.
#pragma once

#include <cstdint>

namespace host::smbios {

// Memory array: the capacity in KiB; this value defers to the extended capacity in bytes.
constexpr uint32_t kCapacityExtended = 0x80000000;

// Memory device size word: MiB, or KiB with bit 15 set; 0xFFFF is unknown.
constexpr uint16_t kSizeUnknown = 0xFFFF;
constexpr uint16_t kSizeInKilobytes = 0x8000, kSizeMask = 0x7FFF;

// Memory device: this size word defers to the extended size, whose bits 30-0 hold MiB (bit 31 is
// reserved).
constexpr uint16_t kSizeExtended = 0x7FFF;
constexpr uint32_t kExtendedSizeMask = 0x7FFFFFFF;

// Memory device mapped address: a starting address in KiB of all ones defers to the extended
// starting and ending addresses in bytes.
constexpr uint32_t kMappedExtended = 0xFFFFFFFF;

// Cache size word: bit 15 selects 64 KB units over 1 KB; 0xFFFF defers to the 32-bit field, in
// which bit 31 selects the units.
constexpr uint16_t kCacheSizeWider = 0xFFFF;
constexpr uint16_t kCacheWordCoarse = 0x8000, kCacheWordMask = 0x7FFF;
constexpr uint32_t kCacheDwordCoarse = 0x80000000, kCacheDwordMask = 0x7FFFFFFF;
constexpr uint64_t kCacheCoarseUnit = 64;

}  // namespace host::smbios
