// Intel Greencreek: the branch, channel and rank of the failing DIMM, two DIMMs a channel.
#include <cstdint>

#include "host/text.h"
#include "memory/private/fbdimm_error_registers.h"
#include "memory/private/mem_ecc.h"

namespace {

constexpr uint32_t kBranchBits = 0x30000000;
constexpr int kBranchShift = 28;

}  // namespace

void MemEcc::IsEccPresent_IntelGreencreek() {
    using namespace fbdimm;
    const uint32_t status = kBranchMap.Dword(kEccStatus);
    dbgprintf("quenl line %d, Greencreek: ECCStatus32 %x, ECC_MASK %x\n", __LINE__, status, kEccMask);
    if ((status & kEccMask) == 0) return;
    mEccFound = true;

    // Any rank bit that is set counts as the upper DIMM.
    const int upperDimm = (kBranchMap.Word(kRecoverableMemoryA) & kRankBits) != 0 ? 1 : 0;
    const int branchBits = static_cast<int>((kBranchMap.Dword(kEccStatus) & kBranchBits) >> kBranchShift);
    mSyndrome = kBranchMap.Dword(kSyndrome);
    // The field runs from 0 to 3 and its upper bit, status bit 29, is the board: 2 and 3 give
    // board 1.
    mBoard = branchBits >> 1;
    // The upper DIMM on channel 1 gives 1 * 2 + 1 + 1 = 4, the lower on channel 0 gives 1.
    mDimm = upperDimm * 2 + Channel() + 1;
}
