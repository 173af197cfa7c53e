// Intel Mukilteo: the error status tells the channel, the channel's row limits the DIMM in it.
#include <cstdint>

#include "memory/private/host_bridge_error_registers.h"
#include "memory/private/mem_ecc.h"

namespace {

constexpr uint16_t kEccErrors = 0x03;
constexpr uint16_t kFirstChannelError = 0x01;
constexpr int kFirstChannelDimm = 1, kSecondChannelDimm = 3;

constexpr uint32_t kErrorAddressBits = 0xFFFFFF80;
constexpr int kErrorAddressHigh = 0xFC;  // bit 0 holds bit 31 of the error address
constexpr uint32_t kAddressBit31 = 0x80000000;

}  // namespace

void MemEcc::IsEccPresent_IntelMukilteo() {
    using namespace host_bridge;
    const uint16_t status = kHostBridge.Word(kErrorStatus);
    if ((status & kEccErrors) == 0) return;
    mEccFound = true;
    const int channelDimm = (status & kFirstChannelError) != 0 ? kFirstChannelDimm : kSecondChannelDimm;
    uint32_t address = (kHostBridge.Dword(kErrorAddress) & kErrorAddressBits) >> 1;
    if ((kHostBridge.Word(kErrorAddressHigh) & 1) != 0) address |= kAddressBit31;
    // Which DIMM of the channel holds the address follows from the channel's row limits, and these
    // sit in the controller's memory-mapped registers, which the host gives no access to. Only the
    // lowest address is sure to lie in the channel's first DIMM.
    mBoard = 0;
    mDimm = address == 0 ? channelDimm : kUnknownDimm;
    mSyndrome = kHostBridge.Byte(kErrorSyndrome);
}
