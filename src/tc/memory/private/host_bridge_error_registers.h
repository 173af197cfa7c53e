// The error registers that the 82875, Alderwood and Mukilteo host bridges share, in function 0 of
// the host bridge.
#pragma once

#include "memory/private/pci_function.h"

namespace host_bridge {

constexpr PciFunction kHostBridge{0, 0, 0};
constexpr int kErrorStatus = 0xC8;    // 16 bits; writing a bit back clears it
constexpr int kErrorAddress = 0x58;   // 32 bits
constexpr int kErrorSyndrome = 0x5C;  // 8 bits

constexpr int kBytesPerKilobyteShift = 10;

}  // namespace host_bridge
