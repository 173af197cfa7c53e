// Intel 82875: the host bridge logs the failing page's address, which the records' ranges place.
#include <cstdint>

#include "memory/private/host_bridge_error_registers.h"
#include "memory/private/mem_ecc.h"

namespace {

constexpr uint16_t kEccErrors = 0x81;
constexpr uint32_t kPageAddress = 0xFFFFF000;

}  // namespace

void MemEcc::IsEccPresent_Intel82875() {
    using namespace host_bridge;
    const uint16_t status = kHostBridge.Word(kErrorStatus);
    if ((status & kEccErrors) == 0) return;
    mEccFound = true;
    mErrorAddress = kHostBridge.Dword(kErrorAddress) & kPageAddress;
    mSyndrome = kHostBridge.Byte(kErrorSyndrome);
    if (MatchAddress(mErrorAddress >> kBytesPerKilobyteShift)) kHostBridge.SetWord(kErrorStatus, status);
}
