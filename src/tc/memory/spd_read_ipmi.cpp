// An SPD read through the management controller: IPMI Master Write-Read requests on the private
// bus behind the controller.
#include <cstring>
#include <string>

#include "host/hardware.h"
#include "host/text.h"
#include "host/timing.h"
#include "memory/mem_device.h"
#include "memory/spd/spd_layout.h"
#include "memory/spd_record.h"
#include "memory/total_memory_device.h"

namespace {

constexpr uint8_t kNetFnApp = 0x06;
constexpr uint8_t kMasterWriteRead = 0x52;
// The request's bus byte: the channel in the high nibble, the bus number in bits 3-1, and the
// bit that says the bus is a private one.
constexpr int kChannelShift = 4;
constexpr uint8_t kBusMask = 0x07;
constexpr int kBusShift = 1;
constexpr uint8_t kPrivateBus = 0x01;
// Each request reads 15 bytes: a first one from offset 0, sixteen more from wherever the EEPROM's
// address counter stands, 255 bytes in all.
constexpr int kReadLength = 15;
constexpr int kLastReadOffset = 240;
constexpr int kImageLength = kLastReadOffset + kReadLength;
// The controller needs a pause after each request.
constexpr short kPauseMs = 20;

/// One Master Write-Read of 15 bytes into `into`; with startAtZero the EEPROM's address is first
/// set to 0. True when the controller answered.
bool ReadChunk(const MemDevice& device, bool startAtZero, unsigned char* into) {
    // The bus, the EEPROM, the count to read and, only when it is sent, the offset to start at.
    uint8_t data[] = {static_cast<uint8_t>((device.ipmiChannel << kChannelShift) |
                                           ((device.ipmiBus & kBusMask) << kBusShift) | kPrivateBus),
                      device.ipmiAddress, kReadLength, 0};
    IPMI_CMD_REQUEST request{};
    request.netFn = kNetFnApp;
    request.command = kMasterWriteRead;
    request.data = data;
    request.dataLength = static_cast<uint8_t>(startAtZero ? sizeof data : sizeof data - 1);
    IPMI_CMD_RESPONSE response{};
    const bool answered = dvmSendRequestIpmi(&request, &response) != 0;
    SleepMS(kPauseMs);
    // The answer's data follow its completion code.
    if (answered) std::memcpy(into, response.data, kReadLength);
    return answered;
}

void TraceImage(const unsigned char* image) {
    if (!IsDebugOutputEnabled()) return;
    std::string dump;
    for (int offset = 0; offset < spd::kImageSize; ++offset) {
        if (offset % 16 == 0) dump += '\n';
        dump += strprintf("%02x ", static_cast<unsigned int>(image[offset]));
    }
    dbgprintf("quenl line %d, %s", __LINE__, dump.c_str());
}

}  // namespace

bool TotalMemoryDevice::GetDimmSpdIpmi(int, int, _RESMEM_DIMM_CONFIG* record, MemDevice* device) {
    if (record == nullptr || device == nullptr) return false;
    dbgprintf("quenl line %d, IPMI Request for %s, at ch=%02x, bus=%02x, address=%02x\n", __LINE__,
              device->deviceLocator.c_str(), static_cast<unsigned int>(device->ipmiChannel),
              static_cast<unsigned int>(device->ipmiBus), static_cast<unsigned int>(device->ipmiAddress));
    unsigned char image[spd::kImageSize] = {};
    bool answered = ReadChunk(*device, true, image);
    if (!answered) {
        dbgprintf("quenl line %d, Unable to Read SPD Perhaps not present...\n", __LINE__);
    } else {
        for (int offset = kReadLength; offset <= kLastReadOffset && answered; offset += kReadLength) {
            dbgprintf("quenl line %d,  %0x02:%0x02 ", __LINE__, static_cast<unsigned int>(offset),
                      static_cast<unsigned int>(kReadLength));
            answered = ReadChunk(*device, false, image + offset);
            if (!answered) dbgprintf("quenl line %d, No ack from IPMI I2C request \n", __LINE__);
        }
    }
    TraceImage(image);
    // A read cut short still gives its bytes, but the caller sees the failure and ignores them.
    AcceptSpdImage(*record, image, kImageLength);
    return answered;
}
