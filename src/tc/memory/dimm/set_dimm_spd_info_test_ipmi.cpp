#include "memory/dimm/set_dimm_spd_info_test_ipmi.h"

#include <algorithm>

#include "host/text.h"
#include "memory/spd/spd_info.h"

ClassRegistrar<SetDimmSPDInfoTestIpmi> SetDimmSPDInfoTestIpmiClassRegistrar;

namespace {

// The management controller's OEM request for one byte of a DIMM's SPD error log.
constexpr uint8_t kNetFnOem = 0x36, kSpdErrorLogCommand = 0x07;
enum RequestByte : uint8_t { kOperation, kBoard, kDimm, kSpdByte, kByteCount, kValue };
constexpr uint8_t kRead = 1, kWrite = 2;
constexpr uint8_t kReadLength = kValue, kWriteLength = kValue + 1;
constexpr uint8_t kOneByte = 1;
// The byte read follows the completion code and the count: byte 2 of the response record.
constexpr size_t kValueRead = 1;

}  // namespace

const SpdErrorCountTest::Reporting& SetDimmSPDInfoTestIpmi::GetReporting() const {
    // Above bit 1 a status byte keeps marks that are no errors, such as the self test's 0x08.
    static constexpr Reporting kManagementController{0x03, " ", true, "...;"};
    return kManagementController;
}

const spd::ErrorLogLayout& SetDimmSPDInfoTestIpmi::LogLayout(const _RESMEM_DIMM_CONFIG& record) const {
    return SpdInfo::IsFullyBufferedDimm(record.spd) ? spd::kFullyBufferedLog : spd::kDdr2Log;
}

bool SetDimmSPDInfoTestIpmi::WriteLogByte() {
    return Request(kWrite).has_value();
}

std::optional<uint8_t> SetDimmSPDInfoTestIpmi::ReadLogByte() {
    const std::optional<IPMI_CMD_RESPONSE> response = Request(kRead);
    if (!response) return std::nullopt;
    std::copy_n(response->data, lastRead.size(), lastRead.begin());
    return response->data[kValueRead];
}

// The response record's bytes 1, 3 and 4 around the value judged.
void SetDimmSPDInfoTestIpmi::TraceMiscompare(uint8_t compared) const {
    dbgprintf("quenl line %d, Error - Miscompare on Read Operation: %d %d %d %d!\n", __LINE__, lastRead[0], compared,
              lastRead[2], lastRead[3]);
}

std::optional<IPMI_CMD_RESPONSE> SetDimmSPDInfoTestIpmi::Request(uint8_t operation) const {
    uint8_t data[kWriteLength] = {};
    data[kOperation] = operation;
    data[kBoard] = board;
    data[kDimm] = dimm;
    data[kSpdByte] = offset;
    data[kByteCount] = kOneByte;
    data[kValue] = value;
    IPMI_CMD_REQUEST request{kNetFnOem, kSpdErrorLogCommand, data, operation == kWrite ? kWriteLength : kReadLength};
    IPMI_CMD_RESPONSE response{};
    if (dvmSendRequestIpmi(&request, &response) == 0) return std::nullopt;
    return response;
}
