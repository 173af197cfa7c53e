// Intel Blackford: the branch, channel and rank of the failing DIMM, numbered by how many DIMMs the
// machine has per channel.
#include <cstdint>
#include <exception>
#include <map>

#include "host/hardware.h"
#include "host/text.h"
#include "memory/private/fbdimm_error_registers.h"
#include "memory/private/mem_ecc.h"
#include "memory/private/pci_function.h"

namespace {

constexpr uint32_t kEccErrors = 0x1E1FF;
constexpr int kDefaultDimmsPerChannel = 2;
constexpr int kBoardPerBranchDimms = 4;
constexpr int kRanksPerDimm = 2;

// The id stays 0 when dvmGetMachineId throws and is then looked up like any other, so an unlisted
// 0 gives the default of 2.
int DimmsPerChannel() {
    dbgprintf("quenl line %d, Calling getMachineId()\n", __LINE__);
    uint16_t machineId = 0;
    try {
        machineId = dvmGetMachineId();
    } catch (const std::exception&) {
        // A machine without an id is numbered as id 0.
    }
    dbgprintf("quenl line %d, SystemId: %x\n", __LINE__, unsigned{machineId});
    const std::map<uint16_t, int>& machines = blackfordMachineDimms();
    const auto found = machines.find(machineId);
    return found == machines.end() ? kDefaultDimmsPerChannel : found->second;
}

}  // namespace

std::map<uint16_t, int>& blackfordMachineDimms() {
    // Built on the first call and shared by reference, so code that fills the map during static
    // initialization finds it ready whatever the order of the source files.
    static std::map<uint16_t, int> machines;
    return machines;
}

// Relies on IsEccPresent having set mEccFound to false and mControllerId to the id it matched.
// Board and DIMM are computed from the registers alone and not looked up among the records, so
// they may fit none of them.
void MemEcc::IsEccPresent_IntelBlackford() {
    using namespace fbdimm;
    const int dimmsPerChannel = DimmsPerChannel();
    const uint32_t status = kBranchErrors.Dword(kEccStatus);
    dbgprintf("quenl line %d, %s: ECCStatus32 %x, ECC_MASK %x\n", __LINE__,
              mControllerId == kGreencreekId ? "Greencreek" : "Blackford", status, kEccMask);
    if ((status & kEccErrors) == 0) return;
    mEccFound = true;

    const int branch = (status & kBranchBit) != 0 ? 1 : 0;
    dbgprintf("quenl line %d, Branch = %d\n", __LINE__, branch);
    const uint32_t locator = Locator();
    dbgprintf("quenl line %d, ECC_Locator32: %x\n", __LINE__, locator);
    const int channel = ChannelOf(locator);
    dbgprintf("quenl line %d, Channel from ECC_locator = %d\n", __LINE__, channel);
    const uint16_t recoverable = kBranchMap.Word(kRecoverableMemoryA);
    dbgprintf("quenl line %d, RECMEMA16 = %x\n", __LINE__, unsigned{recoverable});
    const int rank = (recoverable & kRankBits) >> kRankShift;
    dbgprintf("quenl line %d, Rank %d\n", __LINE__, rank);
    mSyndrome = kBranchMap.Dword(kSyndrome);

    // With four DIMMs a channel, each branch is a board of its own.
    if (dimmsPerChannel == kBoardPerBranchDimms) {
        mBoard = branch;
        // Two ranks make one DIMM, and the numbers start at 1: rank 3 on channel 1 gives 3 / 2 + 1
        // * 4 + 1 = 6, on the board of its branch.
        mDimm = rank / kRanksPerDimm + channel * dimmsPerChannel + 1;
    } else {
        mBoard = 0;
        mDimm = rank / kRanksPerDimm + (channel + branch) * dimmsPerChannel + 1;
    }
}
