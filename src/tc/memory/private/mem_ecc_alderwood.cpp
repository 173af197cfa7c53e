// Intel Alderwood: the host bridge logs the failing address, which the records' ranges place.
#include <cstdint>

#include "memory/private/host_bridge_error_registers.h"
#include "memory/private/mem_ecc.h"

namespace {

constexpr uint16_t kEccErrors = 0x03;

}  // namespace

void MemEcc::IsEccPresent_IntelAlderwood() {
    using namespace host_bridge;
    const uint16_t status = kHostBridge.Word(kErrorStatus);
    if ((status & kEccErrors) == 0) return;
    mEccFound = true;
    const uint32_t kilobytes = kHostBridge.Dword(kErrorAddress) >> kBytesPerKilobyteShift;
    mSyndrome = kHostBridge.Byte(kErrorSyndrome);
    if (MatchAddress(kilobytes)) kHostBridge.SetWord(kErrorStatus, status);
}
