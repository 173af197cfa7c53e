// The memory board controller and its scan chain, over the current machine's I2C channels.
#include "host/errors.h"
#include "host/hardware.h"
#include "host/machine/machine.h"

using host::CurrentMachine;

namespace {

constexpr const char* kTamselControllerName = "TamselController";

}  // namespace

Controller::~Controller() = default;

void TamselController::OpenChannel(int channel) {
    CurrentMachine().OpenI2cChannel(channel);
}

void TamselController::Read(int channel, int address, unsigned char* buffer, unsigned char* offset, int count, int) {
    if (buffer == nullptr || offset == nullptr || count < 0) {
        throw KelError("I2C Read Failed", "The read names no buffer, no register or a negative count.", "");
    }
    CurrentMachine().ReadI2c(channel, address, *offset, buffer, count);
}

void TamselController::CloseChannel(int channel) {
    CurrentMachine().CloseI2cChannel(channel);
}

Controller* ControllerORB::FindController(const std::string& name) {
    // The controller holds no state of its own: every call goes to the machine of the moment.
    static TamselController tamsel;
    if (name == kTamselControllerName && CurrentMachine().HasBoardController()) return &tamsel;
    return nullptr;
}

ControllerORB* dvmGetControllerORB() {
    static ControllerORB registry;
    return &registry;
}

std::string ScanChainData::GetSCPCIDeviceXml() {
    return "";
}

uint16_t ScanChainData::parseScanChainDeviceXml(int) {
    return CurrentMachine().ScanChainBoardBits();
}
