// PCI configuration space and I/O ports of the current machine. A location that no device can
// have (a bus past 255, a register past the 4 KiB configuration space) reads all ones and takes
// no writes, as the hardware does, so a machine only sees locations that can exist.
#include "host/hardware.h"
#include "host/machine/all_ones.h"
#include "host/machine/machine.h"

using host::CurrentMachine;

namespace {

constexpr int kBuses = 256;
constexpr int kDevicesPerBus = 32;
constexpr int kFunctionsPerDevice = 8;
constexpr int kConfigSpaceBytes = 4096;  // PCI Express extended configuration space
constexpr unsigned int kPortSpaceBytes = 0x10000;

bool IsPciLocation(int bus, int device, int function, int offset, int width) {
    return bus >= 0 && bus < kBuses && device >= 0 && device < kDevicesPerBus && function >= 0 &&
           function < kFunctionsPerDevice && offset >= 0 && offset <= kConfigSpaceBytes - width;
}

bool IsPort(uint16_t port, int width) {
    return port + static_cast<unsigned int>(width) <= kPortSpaceBytes;
}

uint32_t ReadPci(int bus, int device, int function, int offset, int width) {
    if (!IsPciLocation(bus, device, function, offset, width)) return host::AllOnes(width);
    return CurrentMachine().ReadPciConfig(bus, device, function, offset, width);
}

void WritePci(int bus, int device, int function, int offset, int width, uint32_t value) {
    if (IsPciLocation(bus, device, function, offset, width)) {
        CurrentMachine().WritePciConfig(bus, device, function, offset, width, value);
    }
}

}  // namespace

uint8_t dvmGetPciConfigBYTE(int bus, int device, int function, int offset) {
    return static_cast<uint8_t>(ReadPci(bus, device, function, offset, 1));
}

uint16_t dvmGetPciConfigWORD(int bus, int device, int function, int offset) {
    return static_cast<uint16_t>(ReadPci(bus, device, function, offset, 2));
}

uint32_t dvmGetPciConfigDWORD(int bus, int device, int function, int offset) {
    return ReadPci(bus, device, function, offset, 4);
}

void dvmSetPciConfigBYTE(int bus, int device, int function, int offset, uint8_t value) {
    WritePci(bus, device, function, offset, 1, value);
}

void dvmSetPciConfigWORD(int bus, int device, int function, int offset, uint16_t value) {
    WritePci(bus, device, function, offset, 2, value);
}

void dvmSetPciConfigDWORD(int bus, int device, int function, int offset, uint32_t value) {
    WritePci(bus, device, function, offset, 4, value);
}

std::string dvmGetPCISummary() {
    return CurrentMachine().PciSummaryXml();
}

uint8_t dvmIoportinb(uint16_t port) {
    return static_cast<uint8_t>(CurrentMachine().ReadPort(port, 1));
}

void dvmIoportoutb(uint16_t port, uint8_t value) {
    CurrentMachine().WritePort(port, 1, value);
}

uint16_t dvmIoportinw(uint16_t port) {
    // A word at the last port would wrap around the port space: no device decodes it.
    if (!IsPort(port, 2)) return static_cast<uint16_t>(host::AllOnes(2));
    return static_cast<uint16_t>(CurrentMachine().ReadPort(port, 2));
}

void dvmIoportoutw(uint16_t port, uint16_t value) {
    if (IsPort(port, 2)) CurrentMachine().WritePort(port, 2, value);
}
