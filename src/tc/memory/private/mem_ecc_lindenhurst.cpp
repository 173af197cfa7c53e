// Intel Lindenhurst: the failing address, placed among the DIMMs by the board's ECC method.
#include <cstdint>

#include "memory/private/mem_ecc.h"
#include "memory/private/pci_function.h"
#include "memory/total_memory_device.h"

namespace {

constexpr PciFunction kDramController{0, 0, 0}, kErrorFunction{0, 0, 1};

constexpr int kErrorStatus = 0x80;   // function 1, 16 bits
constexpr int kErrorAddress = 0xA0;  // function 1, 32 bits, in bytes
constexpr uint16_t kEccError = 0x01;
constexpr uint16_t kLowStatusBits = 0x03;

constexpr uint32_t kMethod1DimmBits = 0x7000;
constexpr int kMethod1DimmShift = 12;

constexpr int kDramMode = 0x9A;  // function 0, 16 bits
constexpr uint16_t kAddressBit10Mode = 0x10;
constexpr uint16_t kChannelModeField = 0x7000, kDualChannelMode = 0x3000;
constexpr uint32_t kAddressBits = 0x7FFFFFFC;
constexpr uint32_t kAddressBit10 = 0x400;
constexpr int kDimmsPerPair = 2;

// The DIMMs' upper boundaries, a byte each in function 0, in units of 4 MiB; in the dual-channel
// mode in units of 2 MiB, each boundary closing two DIMMs.
constexpr int kDimmBoundaries[] = {0x61, 0x63, 0x65, 0x67};
constexpr int kBoundaryUnitShift = 22;

/// The 0-based DIMM that the address lies in: a boundary at or below it lies below its DIMM.
int DimmByBoundaries(uint32_t address, uint16_t mode) {
    const bool dualChannel = (mode & kChannelModeField) == kDualChannelMode;
    const int unitShift = dualChannel ? kBoundaryUnitShift - 1 : kBoundaryUnitShift;
    int dimm = 0;
    for (const int boundary : kDimmBoundaries) {
        if (address < uint32_t{kDramController.Byte(boundary)} << unitShift) break;
        dimm += dualChannel ? kDimmsPerPair : 1;
    }
    if (dualChannel && (kErrorFunction.Word(kErrorStatus) & kLowStatusBits) != 0) dimm += 1;
    return dimm;
}

/// The 0-based DIMM in the mode where address bit 10 chooses between the first pair and the second.
int DimmByAddressBit10(uint32_t address) {
    return (address & kAddressBit10) != 0 ? kDimmsPerPair : 0;
}

int Method2Dimm(uint32_t address) {
    const uint16_t mode = kDramController.Word(kDramMode);
    address &= kAddressBits;
    const int dimm = (mode & kAddressBit10Mode) != 0 ? DimmByAddressBit10(address) : DimmByBoundaries(address, mode);
    return dimm + 1;
}

}  // namespace

void MemEcc::IsEccPresent_IntelLindenhurst() {
    if ((kErrorFunction.Word(kErrorStatus) & kEccError) == 0) return;
    mEccFound = true;
    const uint32_t address = kErrorFunction.Dword(kErrorAddress);
    int dimm = kUnknownDimm;
    switch (mTotalMemoryDevice->mEccMethod) {
        case 1:
            dimm = static_cast<int>((address & kMethod1DimmBits) >> kMethod1DimmShift);
            break;
        case 2:
            dimm = Method2Dimm(address);
            break;
    }
    MatchLocation(0, dimm);
}
