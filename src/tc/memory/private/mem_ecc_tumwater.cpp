// Intel Tumwater: an error register per DIMM; the first that holds an error names the DIMM.
#include <iterator>

#include "memory/private/mem_ecc.h"
#include "memory/private/pci_function.h"

namespace {

constexpr PciFunction kErrorFunction{0, 0, 1};
// 16-bit registers, in order board 0 DIMM 1 to 4, then board 1 DIMM 1 to 4.
constexpr int kDimmErrorRegisters[] = {0xB0, 0xB4, 0xB8, 0xBC, 0xCC, 0xD0, 0xD4, 0xD8};
constexpr int kDimmsPerBoard = 4;

}  // namespace

void MemEcc::IsEccPresent_IntelTumwater() {
    mErrorAddress = 0;
    mSyndrome = 0;
    const int count = static_cast<int>(std::size(kDimmErrorRegisters));
    for (int slot = 0; slot < count; ++slot) {
        if (kErrorFunction.Word(kDimmErrorRegisters[slot]) == 0) continue;
        mEccFound = true;
        MatchLocation(slot / kDimmsPerBoard, slot % kDimmsPerBoard + 1);
        return;
    }
}
