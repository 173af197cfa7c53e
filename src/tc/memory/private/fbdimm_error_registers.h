// The error registers that the Blackford and Greencreek FB-DIMM controllers share, at the branch
// device 0x10.
#pragma once

#include <cstdint>

#include "memory/private/pci_function.h"

namespace fbdimm {

constexpr PciFunction kBranchMap{0, 0x10, 1}, kBranchErrors{0, 0x10, 2};

constexpr int kEccStatus = 0xA0;  // 32 bits
constexpr uint32_t kEccMask = 0x1E000;
constexpr uint32_t kBranchBit = 0x20000000;

constexpr int kEccLocator = 0x7C;  // function 1, 32 bits
constexpr uint32_t kLocatorBits = 0x3FFFF;
constexpr uint32_t kFirstChannelBits = 0x100FF;

constexpr int kRecoverableMemoryA = 0xE2;  // function 1, 16 bits; bits 8 to 10 the failing rank
constexpr uint16_t kRankBits = 0x700;
constexpr int kRankShift = 8;

constexpr int kSyndrome = 0xDC;  // function 1, 32 bits

/// The ECC locator's bits that name the failing channel.
inline uint32_t Locator() {
    return kBranchMap.Dword(kEccLocator) & kLocatorBits;
}

/// The failing channel of the branch, 0 or 1, from the ECC locator.
inline int ChannelOf(uint32_t locator) {
    return (locator & kFirstChannelBits) != 0 ? 0 : 1;
}

inline int Channel() {
    return ChannelOf(Locator());
}

}  // namespace fbdimm
