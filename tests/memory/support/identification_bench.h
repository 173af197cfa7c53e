// A bench for the identification: a machine whose firmware tables, configuration database, PCI
// functions, ports and firmware variables each case sets, a memory component with the records
// the case gives, and a working directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "framework/test_component.h"
#include "host/errors.h"
#include "host/machine/machine.h"
#include "host/machine/pci_summary.h"
#include "host/xml.h"
#include "memory/mem_device.h"
#include "memory/memory_test_component.h"
#include "memory/support/component_run.h"
#include "memory/support/memory_machine.h"

namespace identification {

/// The SMBIOS document of these structures.
inline std::string Smbios(const std::vector<std::string>& structures = {}) {
    std::string text = "<structure name='SMBIOS'>";
    for (const std::string& structure : structures) text += structure;
    return text + "</structure>";
}

/// A memory device (type 17) with the raw size word, memory type and device set given.
inline std::string MemoryDevice(const std::string& size, const std::string& type, const std::string& set = "1") {
    return "<structure type='17' name='memoryDevice'>"
           "<property name='size' value='' raw='" +
           size +
           "'/>"
           "<property name='deviceSet' value='" +
           set + "' raw='" + set +
           "'/>"
           "<property name='memoryType' value='' raw='" +
           type + "'/></structure>";
}

class Machine : public host::Machine {
public:
    using Location = std::tuple<int, int, int>;  // bus, device, function

    std::string SmbiosXml() override { return smbios; }
    bool IsFactory() override { return factory; }
    bool IsOnline() override { return online; }
    bool IsSurveyOnly() override { return surveyOnly; }
    bool IsHealthAvailable() override { return health; }
    bool IsIpmiAvailable() override { return ipmi; }
    std::string SysConfXml() override { return sysconf; }
    std::optional<uint16_t> MachineId() override { return machineId; }
    std::optional<std::string> ProductName() override { return productName; }

    /// Described functions read their registers, zero where not set; others read all ones.
    uint32_t ReadPciConfig(int bus, int device, int function, int offset, int width) override {
        const Location at{bus, device, function};
        if (driverless.count(at) != 0) throw KelError("Driver not loaded", "", "");
        const auto found = pci.find(at);
        if (found == pci.end()) return host::Machine::ReadPciConfig(bus, device, function, offset, width);
        uint32_t value = 0;
        for (int byte = width - 1; byte >= 0; --byte) value = value << 8 | found->second[offset + byte];
        return value;
    }
    std::string PciSummaryXml() override { return host::PciSummaryXml(summary); }

    /// Each read of a port takes the next of its words; the last one stays.
    uint32_t ReadPort(uint16_t port, int width) override {
        std::deque<uint16_t>& words = portReads[port];
        if (words.empty()) return host::Machine::ReadPort(port, width);
        const uint16_t word = words.front();
        if (words.size() > 1) words.pop_front();
        return word;
    }
    void WritePort(uint16_t port, int, uint32_t value) override { portWrites.emplace_back(port, value); }

    std::string ResilientMemoryXml() override { return resilient; }
    bool ReadResMemRecord(ResMemRecord kind, int, int, std::vector<uint8_t>& out) override {
        if (kind != ResMemRecord::config || !zelConfiguration) return false;
        ++zelConfigurationReads;
        out = *zelConfiguration;
        return true;
    }
    bool CardAndDimmCount(int&, int&, int&) override { return cardAndDimmCount; }
    std::optional<std::vector<uint8_t>> GetVariable(const std::string& name) override {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    }
    uint16_t ScanChainBoardBits() override { return scanChainBits; }
    void Sleep(unsigned int) override {}

    /// Sets a register of a function, which the PCI summary then lists with the ids given.
    void SetPci(int bus, int device, int function, int offset, int width, uint32_t value) {
        std::array<uint8_t, 256>& registers = pci[{bus, device, function}];
        for (int byte = 0; byte < width; ++byte) registers[offset + byte] = static_cast<uint8_t>(value >> 8 * byte);
    }
    void ListPci(int bus, int device, int function, uint16_t vendorId, uint16_t deviceId) {
        summary.push_back({bus, device, function, vendorId, deviceId});
        pci[{bus, device, function}];
    }

    std::string smbios = Smbios();
    std::string sysconf;
    std::optional<uint16_t> machineId;
    std::optional<std::string> productName;
    bool factory = false, online = true, surveyOnly = false, health = false, ipmi = false;
    std::map<Location, std::array<uint8_t, 256>> pci;
    std::set<Location> driverless;  // configuration reads raise a KelError
    std::vector<host::PciFunction> summary;
    std::map<uint16_t, std::deque<uint16_t>> portReads;
    std::vector<std::pair<uint16_t, uint32_t>> portWrites;
    std::string resilient;
    std::optional<std::vector<uint8_t>> zelConfiguration;
    int zelConfigurationReads = 0;
    bool cardAndDimmCount = false;
    std::map<std::string, std::vector<uint8_t>> variables;
    uint16_t scanChainBits = 0;
};

/// The machine, the component as the process's own, and a scratch working directory, for the
/// length of one test.
class Bench : public testing::Test {
protected:
    Bench() : Bench(std::make_unique<Machine>()) {}
    ~Bench() override { pTestComponent = nullptr; }

    /// Appends a memory device record.
    MemDevice& AddRecord(const std::string& locator, uint64_t sizeK) {
        MemDevice& record = memory_test::AppendRecord(component);
        record.deviceLocator = locator;
        record.sizeK = sizeK;
        record.sizeKText = std::to_string(sizeK);
        component.TotalMemoryKbytes += sizeK;
        return record;
    }

private:
    explicit Bench(std::unique_ptr<Machine> owned) : machine(*owned), mInstalled(std::move(owned)) {
        memory_test::MakeCurrent(component);
    }

protected:
    Machine& machine;

private:
    memory_test::InstalledMachine mInstalled;
    memory_test::WorkingDirectory mDirectory;

protected:
    MemoryTestComponent component;
};

/// The value of the element's first property child of that name; empty when there is none.
inline std::string PropertyValue(const XmlObject& element, const std::string& name) {
    for (const XmlObject& child : element.Children())
        if (child.GetTag() == xmldef::property && child.GetAttributeValue(xmldef::name, "") == name)
            return child.GetAttributeValue(xmldef::value, "");
    return "";
}

/// The names of the element's children, in order: a property or structure by its name, any other
/// child by its tag.
inline std::vector<std::string> ChildNames(const XmlObject& element) {
    std::vector<std::string> names;
    for (const XmlObject& child : element.Children())
        names.push_back(child.GetAttributeValue(xmldef::name, child.GetTag()));
    return names;
}

}  // namespace identification
