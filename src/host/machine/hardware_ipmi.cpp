// The management controller of the current machine: requests and the system event log.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/hardware.h"
#include "host/machine/machine.h"

using host::CurrentMachine;

namespace {

constexpr uint8_t kCompletedNormally = 0x00;

}  // namespace

uint8_t dvmSendRequestIpmi(IPMI_CMD_REQUEST* request, IPMI_CMD_RESPONSE* response) {
    if (request == nullptr || response == nullptr) return 0;
    // A null data pointer is accepted with a length of 0, which makes an empty vector.
    if (request->data == nullptr && request->dataLength > 0) return 0;
    const std::vector<uint8_t> data(request->data, request->data + request->dataLength);
    const std::optional<host::IpmiReply> reply = CurrentMachine().SendIpmi(request->netFn, request->command, data);
    if (!reply) return 0;
    // The response is filled in even when the completion code is not normal, although the function
    // then returns 0.
    response->completionCode = reply->completionCode;
    // A longer reply is cut to the caller's array; a shorter one leaves the remaining bytes as
    // they were.
    const size_t count = std::min(reply->data.size(), sizeof response->data);
    if (count > 0) std::memcpy(response->data, reply->data.data(), count);
    return reply->completionCode == kCompletedNormally ? 1 : 0;
}

std::string dvmSelGetLog(bool) {
    return CurrentMachine().SelXml();
}
