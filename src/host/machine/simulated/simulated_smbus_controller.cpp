#include "host/machine/simulated/simulated_smbus_controller.h"

namespace host {

namespace {

// Registers, by offset from the I/O base.
constexpr size_t kProtocol = 0x00, kStatus = 0x01, kAddress = 0x02, kCommand = 0x03, kData = 0x04;

constexpr uint8_t kProtocolNone = 0x00;
constexpr uint8_t kProtocolReadByteData = 0x07;
constexpr uint8_t kStatusDone = 0x80;
constexpr uint8_t kStatusDeviceError = 0x10;  // no device acknowledged its address
constexpr uint8_t kAddressReadBit = 0x01;     // the address register holds the 8-bit form

constexpr uint64_t kMaxIoBase = 0x10000 - SimulatedSmbusController::kRegisterBytes;

}  // namespace

void SimulatedSmbusController::Load(const DescriptionElement& element) {
    if (mPresent) element.Fail("a machine has one SMBus controller");
    element.AllowAttributes({"ioBase"});
    element.AllowNoChildren();
    mPresent = true;
    mIoBase = static_cast<uint16_t>(element.Number("ioBase", kMaxIoBase));
}

bool SimulatedSmbusController::Decodes(uint16_t port) const {
    return mPresent && port >= mIoBase && port - mIoBase < static_cast<int>(kRegisterBytes);
}

uint8_t SimulatedSmbusController::Read(uint16_t port) const {
    return mRegisters[port - mIoBase];
}

void SimulatedSmbusController::Write(uint16_t port, uint8_t value) {
    const size_t offset = port - mIoBase;
    if (offset == kStatus) {
        // The status bits clear where a one is written.
        mRegisters[kStatus] &= static_cast<uint8_t>(~value);
        return;
    }
    mRegisters[offset] = value;
    if (offset == kProtocol && value != kProtocolNone) RunTransaction(value);
}

void SimulatedSmbusController::RunTransaction(uint8_t protocol) {
    SpdEeprom* eeprom = mEeproms.OnSmbus(mRegisters[kAddress] & ~kAddressReadBit);
    // The controller clears the protocol when the transaction ends, either way.
    mRegisters[kProtocol] = kProtocolNone;
    if (protocol != kProtocolReadByteData || eeprom == nullptr) {
        mRegisters[kStatus] = kStatusDone | kStatusDeviceError;
        return;
    }
    mRegisters[kData] = eeprom->ReadByte(mRegisters[kCommand]);
    mRegisters[kStatus] = kStatusDone;
}

}  // namespace host
