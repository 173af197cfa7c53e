#include "memory/support/spd_bench.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "framework/test_component.h"
#include "host/errors.h"
#include "host/text.h"
#include "memory/support/component_run.h"

namespace spd_bench {

namespace {

// IPMI Master Write-Read: network function App, command 0x52; data: bus, address, count, then the
// bytes to write before reading.
constexpr uint8_t kNetFnApp = 0x06;
constexpr uint8_t kMasterWriteRead = 0x52;

// The SMBus controller's ports from its base, and its status codes.
constexpr uint16_t kProtocolPort = 0x00, kStatusPort = 0x01, kAddressPort = 0x02, kCommandPort = 0x03, kDataPort = 0x04,
                   kProbePort = 0x24;
constexpr uint8_t kReadByte = 0x07;
constexpr uint8_t kDone = 0x80, kDeviceError = 0x10;

}  // namespace

_RESMEM_DIMM_CONFIG DriverRecord(int card, int dimm, const Image& image, bool validSpd) {
    _RESMEM_DIMM_CONFIG record{};
    record.ulCartID = static_cast<uint32_t>(card);
    record.ulDimmId = static_cast<uint32_t>(dimm);
    record.ulPresent = 1;
    record.ulValidSPD = validSpd ? 1 : 0;
    std::memcpy(record.spd, image.data(), image.size());
    return record;
}

bool DimmMachine::ReadResMemRecord(ResMemRecord kind, int cartridge, int dimm, std::vector<uint8_t>& out) {
    if (!health) return false;
    if (kind == ResMemRecord::dimmConfig) {
        const auto found = driverDimms.find({cartridge, dimm});
        if (found == driverDimms.end()) return false;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&found->second);
        out.assign(bytes, bytes + sizeof found->second);
        return true;
    }
    if (kind == ResMemRecord::cartridge) {
        const auto found = cardStates.find(cartridge);
        if (found == cardStates.end()) return false;
        out.assign(8, 0);
        std::memcpy(out.data() + 4, &found->second, sizeof found->second);
        return true;
    }
    return false;
}

bool DimmMachine::CardAndDimmCount(int& cards, int& dimms, int& first) {
    if (!health || !cardAndDimmCount) return false;
    cards = (*cardAndDimmCount)[0];
    dimms = (*cardAndDimmCount)[1];
    first = (*cardAndDimmCount)[2];
    return true;
}

void DimmMachine::OpenI2cChannel(int channel) {
    i2cEvents.push_back("open " + std::to_string(channel));
    if (refuseOpen) throw KelError("I2C Channel Busy", "", "");
}

void DimmMachine::ReadI2c(int channel, int address, uint8_t offset, uint8_t* buffer, int count) {
    i2cEvents.push_back(
        strprintf("read %d %02X %02X", channel, static_cast<unsigned int>(address), static_cast<unsigned int>(offset)));
    const auto found = i2cEeproms.find({channel, address});
    if (found == i2cEeproms.end()) throw KelError("No ACK From I2C Device", "", "");
    for (int i = 0; i < count; ++i) buffer[i] = found->second[(offset + i) % 256];
}

void DimmMachine::CloseI2cChannel(int channel) {
    i2cEvents.push_back("close " + std::to_string(channel));
    if (refuseClose) throw KelError("I2C Channel Stuck", "", "");
}

std::optional<host::IpmiReply> DimmMachine::SendIpmi(uint8_t netFn, uint8_t command, const std::vector<uint8_t>& data) {
    ipmiRequests.push_back(data);
    if (netFn != kNetFnApp || command != kMasterWriteRead || data.size() < 3) return std::nullopt;
    if (ipmiAnswersLeft == 0) return std::nullopt;
    const Location at{data[0], data[1]};
    const auto found = ipmiEeproms.find(at);
    if (found == ipmiEeproms.end()) return std::nullopt;  // nothing acknowledges on the bus
    if (ipmiAnswersLeft > 0) --ipmiAnswersLeft;

    uint8_t& counter = mIpmiCounters[at];
    if (data.size() > 3) counter = data[3];
    host::IpmiReply reply;
    reply.completionCode = 0;
    for (int i = 0; i < data[2]; ++i) reply.data.push_back(found->second[counter++]);
    return reply;
}

uint32_t DimmMachine::ReadPort(uint16_t port, int width) {
    if (port == smbusBase + kStatusPort) {
        ++statusReads;
        if (statusScript.empty()) return mSmbusStatus;
        const uint8_t status = statusScript.front();
        statusScript.pop_front();
        return status;
    }
    if (port == smbusBase + kDataPort) return mSmbusData;
    return host::Machine::ReadPort(port, width);
}

void DimmMachine::WritePort(uint16_t port, int, uint32_t value) {
    const auto byte = static_cast<uint8_t>(value);
    if (port == smbusBase + kAddressPort) mSmbusAddress = byte;
    if (port == smbusBase + kCommandPort) mSmbusCommand = byte;
    if (port == smbusBase + kProbePort) mProbing = true;
    if (port == smbusBase + kProtocolPort && byte == kReadByte) {
        if (mProbing) probedAddresses.push_back(mSmbusAddress);
        mProbing = false;
        const auto found = smbusEeproms.find(mSmbusAddress);
        if (found == smbusEeproms.end()) {
            mSmbusStatus = kDone | kDeviceError;
        } else {
            mSmbusStatus = kDone;
            mSmbusData = found->second[mSmbusCommand];
        }
    }
}

SpdBench::SpdBench()
    : mPreviousMachine(host::InstallMachine(std::make_unique<DimmMachine>())),
      mDirectory(std::filesystem::temp_directory_path() /
                 ("quenlar-spd-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name())),
      machine(static_cast<DimmMachine&>(host::CurrentMachine())) {
    std::filesystem::remove_all(mDirectory);
    std::filesystem::create_directories(mDirectory);
    mPreviousDirectory = std::filesystem::current_path();
    std::filesystem::current_path(mDirectory);
    pTestComponent = &component;
}

SpdBench::~SpdBench() {
    component.PurgeDevices();
    pTestComponent = nullptr;
    std::filesystem::current_path(mPreviousDirectory);
    std::filesystem::remove_all(mDirectory);
    host::InstallMachine(std::move(mPreviousMachine));
}

MemDevice& SpdBench::AddRecord(int bank, int module, const std::string& dimmName, uint64_t sizeK) {
    MemDevice& record = memory_test::AppendRecord(component);
    record.bankNumber = bank;
    record.moduleNumber = module;
    record.dimmName = dimmName;
    record.sizeK = sizeK;
    record.sizeKText = std::to_string(sizeK);
    return record;
}

void SpdBench::ClearRecords() {
    memory_test::ClearRecords(component);
}

std::string SpdBench::ReadFile(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void SpdBench::WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

std::string PropertyValue(const XmlObject& element, const std::string& name) {
    for (const XmlObject& child : element.Children()) {
        if (child.GetTag() == xmldef::property && child.GetAttributeValue(xmldef::name, "") == name) {
            return child.GetAttributeValue(xmldef::value, "");
        }
    }
    return "";
}

std::vector<std::string> ChildNames(const XmlObject& element) {
    std::vector<std::string> names;
    for (const XmlObject& child : element.Children()) names.push_back(child.GetAttributeValue(xmldef::name, ""));
    return names;
}

const XmlObject& Child(const XmlObject& element, const std::string& name) {
    for (const XmlObject& child : element.Children()) {
        if (child.GetAttributeValue(xmldef::name, "") == name) return child;
    }
    ADD_FAILURE() << "no child named " << name << " in " << element.GetXmlString();
    static const XmlObject none;
    return none;
}

}  // namespace spd_bench
