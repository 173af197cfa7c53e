/*
 * Loads a description into the subjects and then passes the calls made on the machine to the
 * subject that answers for them. Bus, port and LED calls hold one lock from the choice of subject
 * to the end of the access. LED panels are asked before the other PCI functions and ports, and the
 * SMBus controller before plain ports. The health and ipmi modes gate the resilient-memory and
 * IPMI calls, and where no firmware or board controller is described, the reboot and the I2C calls
 * fall back on the base Machine.
 */
#include "host/machine/simulated/simulated_machine.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "host/hardware.h"

namespace host {

namespace {

constexpr uint64_t kMaxMachineId = 0xFFFF;

SimulatedModes ReadModes(const DescriptionElement& machine) {
    machine.AllowAttributes({"product", "id", "factory", "online", "diagsCD", "surveyOnly", "health", "ipmi"});
    SimulatedModes modes;
    if (machine.Has("product")) modes.product = machine.Text("product");
    if (machine.Has("id")) modes.id = static_cast<uint16_t>(machine.Number("id", kMaxMachineId));
    // Each flag passes its present value as the default, so the defaults stand in one place, in
    // SimulatedModes, and a flag left out keeps its own.
    modes.factory = machine.Flag("factory", modes.factory);
    modes.online = machine.Flag("online", modes.online);
    modes.diagsCD = machine.Flag("diagsCD", modes.diagsCD);
    modes.surveyOnly = machine.Flag("surveyOnly", modes.surveyOnly);
    modes.health = machine.Flag("health", modes.health);
    modes.ipmi = machine.Flag("ipmi", modes.ipmi);
    return modes;
}

}  // namespace

SimulatedMachine::SimulatedMachine(const std::string& descriptionFile, FileVersions* filesRead) {
    const Description description(descriptionFile, filesRead);
    const DescriptionElement machine(description, description.Root(), "machine");
    if (machine.Tag() != "machine") machine.Fail("the root element is <" + machine.Tag() + ">, not <machine>");
    Load(machine);
}

void SimulatedMachine::Load(const DescriptionElement& machine) {
    mModes = ReadModes(machine);
    // In the order of the table, whatever the order of the file, so that the EEPROMs are known
    // before the buses that name them.
    const std::pair<const char*, SimulatedSubject*> subjects[] = {
        {"eeprom", &mEeproms},
        {"smbios", &mSmbios},
        {"sysconf", &mSysconf},
        {"pci", &mPci},
        {"port", &mPorts},
        {"resilientMemory", &mResilientMemory},
        {"boardController", &mBoardController},
        {"smbusController", &mSmbusController},
        {"variable", &mVariables},
        {"firmware", &mFirmware},
        {"ecc", &mEcc},
        {"pciLedPanel", &mLedPanels},
        {"portLedPanel", &mLedPanels},
    };
    const std::vector<DescriptionElement> elements = machine.Children();
    // The tags are all checked before anything is loaded. The loading loop below picks out only
    // tags that it knows, so without this check a misspelt element would be passed over in
    // silence.
    for (const DescriptionElement& element : elements) {
        const bool known = std::any_of(std::begin(subjects), std::end(subjects),
                                       [&](const auto& subject) { return element.Tag() == subject.first; });
        if (!known) element.Fail("unknown element");
    }
    // The table sets the order between tags, the file the order within one: an <eeprom> written
    // last is still loaded before a <resilientMemory> written first, while two <eeprom> elements
    // load as they stand. Both panel tags lead to one subject, which tells them apart itself. A
    // new tag needs a row in the table, placed after whatever it depends on.
    for (const auto& [tag, subject] : subjects) {
        for (const DescriptionElement& element : elements) {
            if (element.Tag() == tag) subject->Load(element);
        }
    }
}

uint64_t SimulatedMachine::PhysicalAddress(const void*) {
    return kUnplacedPhysicalAddress;
}

std::string SimulatedMachine::SmbiosXml() {
    return mSmbios.Xml();
}

std::string SimulatedMachine::SysConfXml() {
    return mSysconf.Text();
}

uint32_t SimulatedMachine::ReadPciConfig(int bus, int device, int function, int offset, int width) {
    const std::lock_guard<std::mutex> lock(mLock);
    // A panel answers for its whole function, so it hides a <pci> element that describes the same
    // one.
    if (mLedPanels.DecodesPci(bus, device, function)) return mLedPanels.ReadPci(device, offset, width);
    return mPci.Read(bus, device, function, offset, width);
}

void SimulatedMachine::WritePciConfig(int bus, int device, int function, int offset, int width, uint32_t value) {
    const std::lock_guard<std::mutex> lock(mLock);
    // Asks in the same order as ReadPciConfig; otherwise a write could go to one subject and the
    // read after it to another.
    if (mLedPanels.DecodesPci(bus, device, function)) {
        mLedPanels.WritePci(device, offset, width, value);
    } else {
        mPci.Write(bus, device, function, offset, width, value);
    }
}

std::string SimulatedMachine::PciSummaryXml() {
    const std::lock_guard<std::mutex> lock(mLock);
    // The qualifier is needed, since the member function of the same name would hide the free one.
    // The summary lists the functions that mPci holds, so a panel's function is in it only if a
    // <pci> element describes it too.
    return host::PciSummaryXml(mPci.Functions());
}

uint32_t SimulatedMachine::ReadPort(uint16_t port, int width) {
    const std::lock_guard<std::mutex> lock(mLock);
    // The first port decides for the whole access: one that begins on the panel is the panel's to
    // its end, and one that begins just below the panel or the controller is read from there on as
    // plain ports.
    if (mLedPanels.DecodesPort(port)) return mLedPanels.ReadPort(port, width);
    if (!mSmbusController.Decodes(port)) return mPorts.Read(port, width);
    // The controller's registers are bytes: a wider access takes them in a row.
    uint32_t value = 0;
    // Runs from the highest port down, so that the first port gives the lowest byte. With the
    // controller at 0xE400 and its 64 registers, two bytes read at 0xE43F take the low byte from
    // the controller and the high one from the plain port 0xE440.
    for (int i = width - 1; i >= 0; --i) {
        const auto each = static_cast<uint16_t>(port + i);
        value = value << 8 | (mSmbusController.Decodes(each) ? mSmbusController.Read(each) : mPorts.Read(each, 1));
    }
    return value;
}

void SimulatedMachine::WritePort(uint16_t port, int width, uint32_t value) {
    const std::lock_guard<std::mutex> lock(mLock);
    if (mLedPanels.DecodesPort(port)) {
        mLedPanels.WritePort(port, width, value);
        return;
    }
    // Every access outside the panel is split here, lowest byte first: 0x1234 written to a port
    // sends 0x34 there and 0x12 to the next one up. Each byte finds its own subject, so a write
    // may begin on a plain port and run into the controller.
    for (int i = 0; i < width; ++i) {
        const auto each = static_cast<uint16_t>(port + i);
        const auto byte = static_cast<uint8_t>(value >> (8 * i));
        if (mSmbusController.Decodes(each)) {
            mSmbusController.Write(each, byte);
        } else {
            mPorts.Write(each, 1, byte);
        }
    }
}

std::optional<std::vector<MemoryErrorCount>> SimulatedMachine::MemoryErrorCounts() {
    return mEcc.Counts();
}

std::optional<unsigned int> SimulatedMachine::EccThreshold() {
    const std::lock_guard<std::mutex> lock(mLock);
    return mEcc.Threshold();
}

void SimulatedMachine::SetEccThreshold(unsigned int threshold) {
    const std::lock_guard<std::mutex> lock(mLock);
    mEcc.SetThreshold(threshold);
}

std::string SimulatedMachine::ResilientMemoryXml() {
    // Empty text while health is off, even if the description has a <resilientMemory>.
    return mModes.health ? mResilientMemory.Xml() : "";
}

bool SimulatedMachine::ReadResMemRecord(ResMemRecord kind, int cartridge, int dimm, std::vector<uint8_t>& out) {
    const std::lock_guard<std::mutex> lock(mLock);
    // With health off the driver is not asked at all, and out stays as the caller passed it.
    return mModes.health && mResilientMemory.ReadRecord(kind, cartridge, dimm, out);
}

bool SimulatedMachine::CardAndDimmCount(int& cards, int& dimms, int& first) {
    return mModes.health && mResilientMemory.CardAndDimmCount(cards, dimms, first);
}

bool SimulatedMachine::HasManagementEvent(uint16_t eventClass, uint16_t code) {
    const std::lock_guard<std::mutex> lock(mLock);
    return mModes.health && mResilientMemory.HasEvent(eventClass, code);
}

std::optional<int> SimulatedMachine::InjectMemoryErrors() {
    const std::lock_guard<std::mutex> lock(mLock);
    // No value means that no driver took the request, which callers must keep apart from a status
    // of 0, an injection that succeeded.
    if (!mModes.health) return std::nullopt;
    return mResilientMemory.InjectErrors();
}

std::optional<uint8_t> SimulatedMachine::ReadSpdByte(int board, int dimm, int offset) {
    const std::lock_guard<std::mutex> lock(mLock);
    SpdEeprom* eeprom = mEeproms.AtDimm(board, dimm);
    // The offset is checked as an int, before it is narrowed: 256 cast to a byte would become 0
    // and read the wrong place.
    if (eeprom == nullptr || offset < 0 || offset >= static_cast<int>(SpdEeprom::kBytes)) return std::nullopt;
    return eeprom->ReadByte(static_cast<uint8_t>(offset));
}

bool SimulatedMachine::WriteSpdByte(int board, int dimm, int offset, uint8_t value) {
    const std::lock_guard<std::mutex> lock(mLock);
    SpdEeprom* eeprom = mEeproms.AtDimm(board, dimm);
    if (eeprom == nullptr || offset < 0 || offset >= static_cast<int>(SpdEeprom::kBytes)) return false;
    // False therefore has three causes: no EEPROM at that place, an offset outside it, or a part
    // that refuses the write, such as a write-protected one.
    return eeprom->WriteByte(static_cast<uint8_t>(offset), value);
}

std::optional<IpmiReply> SimulatedMachine::SendIpmi(uint8_t netFn, uint8_t command, const std::vector<uint8_t>& data) {
    // The modes are set during construction and do not change afterwards, so they can be read
    // before the lock is taken. The answer itself needs the lock, as a request may read or write
    // an EEPROM that other roads reach too.
    if (!mModes.ipmi) return std::nullopt;
    const std::lock_guard<std::mutex> lock(mLock);
    return mManagementController.Answer(netFn, command, data);
}

std::optional<std::vector<uint8_t>> SimulatedMachine::GetVariable(const std::string& name) {
    const std::lock_guard<std::mutex> lock(mLock);
    return mVariables.Get(name);
}

bool SimulatedMachine::SetVariable(const std::string& name, const std::vector<uint8_t>& value) {
    const std::lock_guard<std::mutex> lock(mLock);
    mVariables.Set(name, value);
    return true;
}

void SimulatedMachine::Sleep(unsigned int milliseconds) {
    // The clock moves before the lock is taken, so mLock does not guard it. The panels are then
    // told of the same span, which keeps the time that they count in step with the clock.
    mClock.Sleep(milliseconds);
    const std::lock_guard<std::mutex> lock(mLock);
    mLedPanels.Pass(milliseconds);
}

void SimulatedMachine::Reboot() {
    const std::lock_guard<std::mutex> lock(mLock);
    if (mFirmware.Present()) {
        // The firmware writes its results straight into mVariables under the lock held here. Going
        // through SetVariable instead would lock the mutex a second time, which std::mutex does
        // not allow.
        mFirmware.Reboot();
    } else {
        Machine::Reboot();
    }
}

void SimulatedMachine::OpenI2cChannel(int channel) {
    const std::lock_guard<std::mutex> lock(mLock);
    if (mBoardController.Present()) {
        mBoardController.Open(channel);
    } else {
        // The qualifier selects the base class's version. Without it the call would come back to
        // this method with the lock already held; the same goes for the read, the close and the
        // reboot.
        Machine::OpenI2cChannel(channel);
    }
}

void SimulatedMachine::ReadI2c(int channel, int address, uint8_t offset, uint8_t* buffer, int count) {
    const std::lock_guard<std::mutex> lock(mLock);
    if (mBoardController.Present()) {
        mBoardController.Read(channel, address, offset, buffer, count);
    } else {
        Machine::ReadI2c(channel, address, offset, buffer, count);
    }
}

void SimulatedMachine::CloseI2cChannel(int channel) {
    const std::lock_guard<std::mutex> lock(mLock);
    if (mBoardController.Present()) {
        mBoardController.Close(channel);
    } else {
        Machine::CloseI2cChannel(channel);
    }
}

std::set<int> SimulatedMachine::OpenI2cChannels() {
    const std::lock_guard<std::mutex> lock(mLock);
    // Returned by value, and the copy is complete before the lock is released, so the caller's set
    // does not follow later openings and closings.
    return mBoardController.OpenChannels();
}

int SimulatedMachine::I2cChannelOpenings() {
    const std::lock_guard<std::mutex> lock(mLock);
    return mBoardController.Openings();
}

std::vector<LedPanelSighting> SimulatedMachine::LookAtLedPanels() {
    const std::lock_guard<std::mutex> lock(mLock);
    // Looking is not a plain read: each look covers the time since the one before, so two callers
    // that take turns each get only a part of what was shown.
    return mLedPanels.Look();
}

}  // namespace host
