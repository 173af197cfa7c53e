// The parts of PCI configuration space that both kinds of machine know.
#pragma once

#include <cstdint>

namespace host {

/// The largest bus, device and function numbers: a device number has 5 bits, a function 3.
constexpr int kMaxPciBus = 255, kMaxPciDevice = 31, kMaxPciFunction = 7;

/// The register with the vendor id in its low word and the device id in its high word.
constexpr int kPciIdsOffset = 0x00;

}  // namespace host
