// PCI configuration space through sysfs. The kernel serialises the accesses and lets an ordinary
// user read the first 64 bytes of each function; what it does not let us read reads all ones.
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <tuple>

#include "host/little_endian.h"
#include "host/machine/all_ones.h"
#include "host/machine/files.h"
#include "host/machine/linux/linux_machine.h"
#include "host/machine/pci_config.h"
#include "host/machine/pci_summary.h"
#include "host/text.h"

namespace host {

namespace {

constexpr const char* kPciDevices = "sys/bus/pci/devices";
constexpr uint16_t kNoVendor = 0xFFFF;

// Segment 0 only: the configuration calls name no segment, so a function of another segment
// could not be reached by the bus, device and function that the summary gives.
std::string ConfigFile(int bus, int device, int function) {
    return strprintf("%s/0000:%02x:%02x.%x/config", kPciDevices, bus, device, function);
}

std::optional<PciFunction> ParseFunctionName(const std::string& name) {
    unsigned int segment, bus, device, function;
    int consumed = 0;
    if (std::sscanf(name.c_str(), "%4x:%2x:%2x.%1x%n", &segment, &bus, &device, &function, &consumed) != 4) {
        return std::nullopt;
    }
    if (static_cast<size_t>(consumed) != name.size() || segment != 0 || device > kMaxPciDevice ||
        function > kMaxPciFunction) {
        return std::nullopt;
    }
    return PciFunction{static_cast<int>(bus), static_cast<int>(device), static_cast<int>(function), 0, 0};
}

}  // namespace

uint32_t LinuxMachine::ReadPciConfig(int bus, int device, int function, int offset, int width) {
    const FileDescriptor config(Path(ConfigFile(bus, device, function)), O_RDONLY);
    uint8_t bytes[4] = {};
    if (width < 1 || width > 4 || !config.ReadAt(bytes, width, offset)) return AllOnes(width);
    return static_cast<uint32_t>(LoadLittleEndian(bytes, 0, width));
}

void LinuxMachine::WritePciConfig(int bus, int device, int function, int offset, int width, uint32_t value) {
    if (width < 1 || width > 4) return;
    const std::string file = ConfigFile(bus, device, function);
    const FileDescriptor config(Path(file), O_WRONLY);
    uint8_t bytes[4];
    StoreLittleEndian(bytes, 0, value, width);
    // Like a write to a device that is not there, a refused write changes nothing.
    if (!config.WriteAt(bytes, width, offset)) {
        dbgprintf("PCI configuration write refused: %s, offset %X\n", file.c_str(), offset);
    }
}

std::string LinuxMachine::PciSummaryXml() {
    std::vector<PciFunction> functions;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Path(kPciDevices), error)) {
        std::optional<PciFunction> found = ParseFunctionName(entry.path().filename().string());
        if (!found) continue;
        const uint32_t ids = ReadPciConfig(found->bus, found->device, found->function, kPciIdsOffset, 4);
        found->vendorId = static_cast<uint16_t>(ids);
        found->deviceId = static_cast<uint16_t>(ids >> 16);
        if (found->vendorId != kNoVendor) functions.push_back(*found);
    }
    std::sort(functions.begin(), functions.end(), [](const PciFunction& a, const PciFunction& b) {
        return std::tie(a.bus, a.device, a.function) < std::tie(b.bus, b.device, b.function);
    });
    return host::PciSummaryXml(functions);
}

}  // namespace host
