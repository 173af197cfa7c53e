#include "host/machine/simulated/simulated_machine.h"

#include <utility>

namespace host {

namespace {

constexpr uint64_t kMaxMachineId = 0xFFFF;

SimulatedModes ReadModes(const DescriptionElement& machine) {
    machine.AllowAttributes({"product", "id", "factory", "online", "diagsCD", "surveyOnly", "health", "ipmi"});
    SimulatedModes modes;
    if (machine.Has("product")) modes.product = machine.Text("product");
    if (machine.Has("id")) modes.id = static_cast<uint16_t>(machine.Number("id", kMaxMachineId));
    modes.factory = machine.Flag("factory", modes.factory);
    modes.online = machine.Flag("online", modes.online);
    modes.diagsCD = machine.Flag("diagsCD", modes.diagsCD);
    modes.surveyOnly = machine.Flag("surveyOnly", modes.surveyOnly);
    modes.health = machine.Flag("health", modes.health);
    modes.ipmi = machine.Flag("ipmi", modes.ipmi);
    return modes;
}

}  // namespace

SimulatedMachine::SimulatedMachine(const std::string& descriptionFile) {
    const Description description(descriptionFile);
    const DescriptionElement machine(description, description.Root(), "machine");
    if (machine.Tag() != "machine") machine.Fail("the root element is <" + machine.Tag() + ">, not <machine>");
    Load(machine);
}

void SimulatedMachine::Load(const DescriptionElement& machine) {
    mModes = ReadModes(machine);
    const std::pair<const char*, SimulatedSubject*> subjects[] = {
        {"smbios", &mSmbios},
        {"sysconf", &mSysconf},
        {"pci", &mPci},
        {"port", &mPorts},
    };
    for (const DescriptionElement& element : machine.Children()) {
        SimulatedSubject* subject = nullptr;
        for (const auto& [tag, candidate] : subjects) {
            if (element.Tag() == tag) subject = candidate;
        }
        if (subject == nullptr) element.Fail("unknown element");
        subject->Load(element);
    }
}

std::string SimulatedMachine::SmbiosXml() {
    return mSmbios.Xml();
}

std::string SimulatedMachine::SysConfXml() {
    return mSysconf.Text();
}

uint32_t SimulatedMachine::ReadPciConfig(int bus, int device, int function, int offset, int width) {
    const std::lock_guard<std::mutex> lock(mLock);
    return mPci.Read(bus, device, function, offset, width);
}

void SimulatedMachine::WritePciConfig(int bus, int device, int function, int offset, int width, uint32_t value) {
    const std::lock_guard<std::mutex> lock(mLock);
    mPci.Write(bus, device, function, offset, width, value);
}

std::string SimulatedMachine::PciSummaryXml() {
    const std::lock_guard<std::mutex> lock(mLock);
    return host::PciSummaryXml(mPci.Functions());
}

uint32_t SimulatedMachine::ReadPort(uint16_t port, int width) {
    const std::lock_guard<std::mutex> lock(mLock);
    return mPorts.Read(port, width);
}

void SimulatedMachine::WritePort(uint16_t port, int width, uint32_t value) {
    const std::lock_guard<std::mutex> lock(mLock);
    mPorts.Write(port, width, value);
}

}  // namespace host
