#include "host/machine/simulated/simulated_management_controller.h"

namespace host {

namespace {

constexpr uint8_t kNetFnApplication = 0x06;
constexpr uint8_t kMasterWriteRead = 0x52;
constexpr uint8_t kNetFnOem = 0x36;
constexpr uint8_t kSpdErrorLog = 0x07;

// Completion codes.
constexpr uint8_t kCompleted = 0x00;
constexpr uint8_t kNakOnWrite = 0x83;  // no device acknowledged its address
constexpr uint8_t kInvalidCommand = 0xC1;
constexpr uint8_t kInvalidDataLength = 0xC7;
constexpr uint8_t kParameterOutOfRange = 0xC9;
constexpr uint8_t kNotPresent = 0xCB;
constexpr uint8_t kInvalidDataField = 0xCC;
constexpr uint8_t kCannotExecuteNow = 0xD5;  // a write-protected EEPROM refuses the write

// Master Write-Read request: the bus, the device, the bytes to read, then the bytes to write.
constexpr size_t kBusByte = 0, kAddressByte = 1, kReadCountByte = 2, kWriteBytes = 3;
constexpr uint8_t kPrivateBus = 0x01;
constexpr int kChannelShift = 4, kBusShift = 1, kBusMask = 0x7;
// The EEPROM takes its offset and nothing more: its contents are written through other roads.
constexpr size_t kMaxWriteCount = 1;

// The SPD error-log request: the operation, board, DIMM, SPD byte, the count of bytes (always
// one), and for a write the byte to write. A read answers with the count, then the byte.
enum SpdErrorLogByte : size_t { kOperation, kBoard, kDimm, kSpdOffset, kCount, kValue };
constexpr uint8_t kReadOperation = 1, kWriteOperation = 2;
constexpr size_t kReadLength = kValue, kWriteLength = kValue + 1;
constexpr uint8_t kOneByte = 1;

IpmiReply Failed(uint8_t code) {
    return IpmiReply{code, {}};
}

}  // namespace

IpmiReply SimulatedManagementController::Answer(uint8_t netFn, uint8_t command, const std::vector<uint8_t>& data) {
    if (netFn == kNetFnApplication && command == kMasterWriteRead) return MasterWriteRead(data);
    if (netFn == kNetFnOem && command == kSpdErrorLog) return SpdErrorLogAccess(data);
    return Failed(kInvalidCommand);
}

IpmiReply SimulatedManagementController::MasterWriteRead(const std::vector<uint8_t>& data) {
    if (data.size() < kWriteBytes) return Failed(kInvalidDataLength);
    if (data.size() - kWriteBytes > kMaxWriteCount) return Failed(kParameterOutOfRange);
    const uint8_t bus = data[kBusByte];
    // The SPD EEPROMs sit on private buses only; nothing answers on the public one.
    SpdEeprom* eeprom = (bus & kPrivateBus) == 0
                            ? nullptr
                            : mEeproms.OnIpmiBus(bus >> kChannelShift, bus >> kBusShift & kBusMask, data[kAddressByte]);
    if (eeprom == nullptr) return Failed(kNakOnWrite);
    if (data.size() > kWriteBytes) eeprom->Seek(data[kWriteBytes]);
    IpmiReply reply{kCompleted, std::vector<uint8_t>(data[kReadCountByte])};
    eeprom->Read(reply.data.data(), reply.data.size());
    return reply;
}

IpmiReply SimulatedManagementController::SpdErrorLogAccess(const std::vector<uint8_t>& data) {
    if (data.empty()) return Failed(kInvalidDataLength);
    const uint8_t operation = data[kOperation];
    if (operation != kReadOperation && operation != kWriteOperation) return Failed(kInvalidDataField);
    if (data.size() != (operation == kReadOperation ? kReadLength : kWriteLength)) return Failed(kInvalidDataLength);
    if (data[kCount] != kOneByte) return Failed(kParameterOutOfRange);
    SpdEeprom* eeprom = mEeproms.AtDimm(data[kBoard], data[kDimm]);
    if (eeprom == nullptr) return Failed(kNotPresent);
    if (operation == kReadOperation) return IpmiReply{kCompleted, {kOneByte, eeprom->ReadByte(data[kSpdOffset])}};
    if (!eeprom->WriteByte(data[kSpdOffset], data[kValue])) return Failed(kCannotExecuteNow);
    return IpmiReply{kCompleted, {}};
}

}  // namespace host
