#include "host/machine/machine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "host/errors.h"
#include "host/hardware.h"
#include "host/xml.h"
#include "machine_test_support.h"
#include "support/bytes_read.h"
#include "support/processor_kernel.h"

namespace {

using machine_test::InstalledMachine;
using machine_test::ScratchDirectory;
using processor_kernel::Mask;
using processor_kernel::OnProcessors;
using processor_kernel::Range;

constexpr const char* kMachineVariable = "QUENLAR_MACHINE";

/// Chooses the machine afresh, as at the first use in a process, with QUENLAR_MACHINE as the
/// test sets it; puts the variable and the machine back afterwards.
class MachineSelection : public testing::Test {
protected:
    MachineSelection() : mPrevious(host::InstallMachine(nullptr)) {
        if (const char* value = std::getenv(kMachineVariable)) mVariable = value;
        unsetenv(kMachineVariable);
    }
    ~MachineSelection() override {
        if (mVariable) {
            setenv(kMachineVariable, mVariable->c_str(), 1);
        } else {
            unsetenv(kMachineVariable);
        }
        host::InstallMachine(std::move(mPrevious));
    }

    ScratchDirectory directory;

private:
    std::unique_ptr<host::Machine> mPrevious;
    std::optional<std::string> mVariable;
};

TEST_F(MachineSelection, IsTheRealMachineUnlessTheVariableNamesADescription) {
    EXPECT_FALSE(host::CurrentMachine().IsSimulated());

    host::InstallMachine(nullptr);
    setenv(kMachineVariable, directory.Write("server.xml", R"(<machine product="Server 100"/>)").c_str(), 1);
    EXPECT_TRUE(host::CurrentMachine().IsSimulated());
    EXPECT_EQ(dvmGetProductName(), "Server 100");
}

TEST_F(MachineSelection, FaultyDescriptionRaisesNamingFileAndElementUntilFixed) {
    const struct {
        const char* text;  // null: no file at all
        const char* expected;
    } cases[] = {
        {nullptr, "no such file"},
        {"<machine><disk/></machine>", "machine/disk"},
        {R"(<machine><pci bus="zero" device="0" function="0"/></machine>)", "machine/pci"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string file = directory / "server.xml";
        std::filesystem::remove(file);
        if (c.text) directory.Write("server.xml", c.text);
        host::InstallMachine(nullptr);
        setenv(kMachineVariable, file.c_str(), 1);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                host::CurrentMachine();
                ADD_FAILURE() << "no error";
            } catch (const KelError& error) {
                EXPECT_NE(error.GetDescription().find(file), std::string::npos) << error.GetDescription();
                EXPECT_NE(error.GetDescription().find(c.expected), std::string::npos) << error.GetDescription();
            }
        }
        directory.Write("server.xml", "<machine/>");
        EXPECT_TRUE(host::CurrentMachine().IsSimulated());
    }
}

using bytes_read::BytesRead;

// Every call that reaches the hardware asks for the machine. A faulty description is read once,
// and fails each such call the same way until it, or a file that it names, changes.
TEST_F(MachineSelection, FaultyDescriptionIsReadOnceUntilOneOfItsFilesChanges) {
    std::string elements;
    for (int element = 0; element < 100'000; ++element) elements += "<a/>";
    const std::string faulty = "<machine>" + elements + "</machine>";
    const std::string file = directory.Write("server.xml", faulty);
    setenv(kMachineVariable, file.c_str(), 1);
    const uint64_t before = BytesRead();
    for (int call = 0; call < 10; ++call) EXPECT_THROW(host::CurrentMachine(), KelError);
    EXPECT_LT(BytesRead() - before, 2 * faulty.size());

    directory.Write("server.xml", R"(<machine><sysconf file="sysconf.xml"/></machine>)");
    for (int call = 0; call < 2; ++call) {
        try {
            host::CurrentMachine();
            ADD_FAILURE() << "no error";
        } catch (const KelError& error) {
            EXPECT_NE(error.GetDescription().find("sysconf.xml"), std::string::npos) << error.GetDescription();
        }
    }
    directory.Write("sysconf.xml", "<sysconf/>");
    EXPECT_TRUE(host::CurrentMachine().IsSimulated());
}

/// A machine that has nothing of its own: every subject keeps the default.
class BareMachine : public host::Machine {
public:
    std::string SmbiosXml() override { return ""; }
};

TEST(MachineDefaults, AbsentHardwareReadsAllOnesAndRefusesWhatItCannotDo) {
    const InstalledMachine installed(std::make_unique<BareMachine>());
    EXPECT_EQ(dvmGetPciConfigBYTE(0, 0, 0, 0), 0xFF);
    EXPECT_EQ(dvmGetPciConfigWORD(0, 0, 0, 2), 0xFFFF);
    EXPECT_EQ(dvmGetPciConfigDWORD(0, 0, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(dvmIoportinb(0x80), 0xFF);
    EXPECT_EQ(dvmIoportinw(0xCF8), 0xFFFF);
    int value = 0;
    EXPECT_EQ(GetPhysicalAddressFromVirtual(&value), ~uint64_t{0});

    EXPECT_THROW(dvmReboot(), KelError);
    EXPECT_THROW(dvmGetMachineId(), std::exception);
    EXPECT_THROW(dvmGetProductName(), std::exception);
    EXPECT_EQ(dvmGetMachineOrProductId(), "0");
    EXPECT_EQ(dvmGetControllerORB()->FindController("TamselController"), nullptr);
    EXPECT_TRUE(dvmGetSysConfXml().GetTag().empty());
    EXPECT_TRUE(dvmGetSysConfXml().Children().empty());

    TamselController controller;
    unsigned char buffer[16];
    unsigned char offset = 0;
    try {
        controller.Read(0, 0xA0, buffer, &offset, 16, 1);
        ADD_FAILURE() << "no error";
    } catch (const KelError& error) {
        EXPECT_EQ(error.GetTitle(), "No ACK From I2C Device");
    }
}

TEST(MachineDefaults, ProcessorsAreTheProcessesOwn) {
    const InstalledMachine installed(std::make_unique<BareMachine>());
    const std::vector<bool> available = dvmGetCpuAvailMask();
    const int cpu = dvmGetCurrentCPU();
    ASSERT_GE(cpu, 0);
    ASSERT_LT(static_cast<size_t>(cpu), available.size());
    EXPECT_TRUE(available[cpu]);
    EXPECT_NO_THROW(dvmSetTaskAffinity(available));
    EXPECT_THROW(dvmSetTaskAffinity({}), KelError);
}

TEST(MachineDefaults, ProcessorMasksHoldEveryProcessorThatTheProcessMayUse) {
    const struct {
        size_t possible;
        std::vector<size_t> allowed;
    } cases[] = {
        {128, Range(64, 127)}, {4096, {0, 1023, 1024, 4095}},  // beyond the fixed set of the C library
    };
    for (const auto& c : cases) {
        auto owned = std::make_unique<OnProcessors<BareMachine>>(c.possible, c.allowed);
        const OnProcessors<BareMachine>& machine = *owned;
        const InstalledMachine installed(std::move(owned));
        const std::vector<bool> available = dvmGetCpuAvailMask();
        EXPECT_EQ(available, Mask(c.allowed)) << c.possible;
        dvmSetTaskAffinity(available);
        EXPECT_EQ(machine.ThreadSet(gettid()), Mask(c.allowed)) << c.possible;
    }

    const InstalledMachine installed(std::make_unique<OnProcessors<BareMachine>>(128, Range(64, 127)));
    try {
        dvmSetTaskAffinity(Mask({0, 1, 2, 3, 8}));
        ADD_FAILURE() << "the kernel let the thread run where the process may not";
    } catch (const KelError& error) {
        EXPECT_EQ(error.GetTitle(), "Processor Affinity Not Set");
        EXPECT_EQ(error.GetDescription(), "The kernel did not let the thread run on the processors 0-3, 8.");
    }
}

/// A machine that has every subject, answering from its fields and recording what it is asked.
class RecordingMachine : public host::Machine {
public:
    std::string SmbiosXml() override { return ""; }
    std::string SysConfXml() override { return sysconf; }
    std::optional<uint16_t> MachineId() override { return id; }
    std::optional<std::string> ProductName() override { return product; }

    uint32_t ReadPciConfig(int bus, int device, int function, int offset, int width) override {
        ++pciAccesses;
        return static_cast<uint32_t>(bus << 24 | device << 16 | function << 12 | offset << 4 | width);
    }

    std::optional<std::vector<MemoryErrorCount>> MemoryErrorCounts() override { return errorCounts; }
    bool ReadResMemRecord(ResMemRecord kind, int cartridge, int dimm, std::vector<uint8_t>& out) override {
        asked = {kind, cartridge, dimm};
        out = record;
        return true;
    }

    std::optional<uint8_t> ReadSpdByte(int board, int dimm, int offset) override {
        return static_cast<uint8_t>(board * 100 + dimm * 10 + offset);
    }
    bool WriteSpdByte(int board, int dimm, int offset, uint8_t value) override {
        spdWrite = {board, dimm, offset, value};
        return true;
    }

    std::optional<host::IpmiReply> SendIpmi(uint8_t netFn, uint8_t command, const std::vector<uint8_t>& data) override {
        ipmiRequest = {netFn, command};
        ipmiRequest.insert(ipmiRequest.end(), data.begin(), data.end());
        return ipmiReply;
    }

    std::optional<std::vector<uint8_t>> GetVariable(const std::string& name) override {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    }
    bool SetVariable(const std::string& name, const std::vector<uint8_t>& value) override {
        variables[name] = value;
        return true;
    }

    bool HasBoardController() override { return boardController; }
    void OpenI2cChannel(int channel) override { channels.push_back(channel); }
    void CloseI2cChannel(int channel) override { channels.push_back(-channel); }
    void ReadI2c(int channel, int address, uint8_t offset, uint8_t* buffer, int count) override {
        for (int i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(channel + address + offset + i);
    }
    uint16_t ScanChainBoardBits() override { return 0x40; }

    std::string sysconf;
    std::optional<uint16_t> id;
    std::optional<std::string> product;
    int pciAccesses = 0;
    std::optional<std::vector<MemoryErrorCount>> errorCounts;
    std::vector<uint8_t> record;
    std::tuple<ResMemRecord, int, int> asked{};
    std::tuple<int, int, int, int> spdWrite{};
    std::optional<host::IpmiReply> ipmiReply;
    std::vector<uint8_t> ipmiRequest;
    std::map<std::string, std::vector<uint8_t>> variables;
    bool boardController = false;
    std::vector<int> channels;  // opened as is, closed negated
};

class HardwareFunctions : public testing::Test {
protected:
    HardwareFunctions()
        : installed(std::make_unique<RecordingMachine>()), machine(static_cast<RecordingMachine&>(installed.Get())) {}

    InstalledMachine installed;
    RecordingMachine& machine;
};

TEST_F(HardwareFunctions, PciRegistersAreByteOffsetsAndImpossibleLocationsReadAllOnes) {
    EXPECT_EQ(dvmGetPciConfigDWORD(1, 2, 3, 0x20), 0x01023204u);
    EXPECT_EQ(dvmGetPciConfigWORD(0, 0, 0, 0x10), 0x0102);
    const struct {
        int bus, device, function, offset;
    } impossible[] = {{256, 0, 0, 0}, {0, 32, 0, 0}, {0, 0, 8, 0}, {0, 0, 0, 4093}, {-1, 0, 0, 0}};
    for (const auto& location : impossible) {
        EXPECT_EQ(dvmGetPciConfigDWORD(location.bus, location.device, location.function, location.offset), 0xFFFFFFFFu);
    }
    EXPECT_EQ(machine.pciAccesses, 2);
}

TEST_F(HardwareFunctions, MachineKeyIsTheIdInHexElseTheProductElseZero) {
    const struct {
        std::optional<uint16_t> id;
        std::optional<std::string> product;
        const char* key;
    } cases[] = {
        {0x0ABC, "Server 100", "ABC"},
        {std::nullopt, "Server 100", "Server 100"},
        {std::nullopt, std::nullopt, "0"},
    };
    for (const auto& c : cases) {
        machine.id = c.id;
        machine.product = c.product;
        EXPECT_EQ(dvmGetMachineOrProductId(), c.key);
    }
}

TEST_F(HardwareFunctions, IpmiReplyPutsCompletionCodeFirstAndAnswersOnlyForCodeZero) {
    uint8_t data[] = {0x20, 0x30};
    IPMI_CMD_REQUEST request{0x06, 0x01, data, sizeof data};
    IPMI_CMD_RESPONSE response{};

    machine.ipmiReply = host::IpmiReply{0x00, {0xAA, 0xBB, 0xCC}};
    EXPECT_NE(dvmSendRequestIpmi(&request, &response), 0);
    EXPECT_EQ(machine.ipmiRequest, (std::vector<uint8_t>{0x06, 0x01, 0x20, 0x30}));
    const auto* bytes = reinterpret_cast<const uint8_t*>(&response);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0xAA);
    EXPECT_EQ(bytes[3], 0xCC);

    machine.ipmiReply = host::IpmiReply{0xC1, {}};
    EXPECT_EQ(dvmSendRequestIpmi(&request, &response), 0);
    EXPECT_EQ(response.completionCode, 0xC1);

    machine.ipmiReply = std::nullopt;
    EXPECT_EQ(dvmSendRequestIpmi(&request, &response), 0);
}

TEST_F(HardwareFunctions, RecordsAreFilledWithinTheirSize) {
    // The record sits between guards, which an overlong copy would overwrite.
    struct {
        _RESMEM_CONFIG record;
        uint8_t guard[64];
    } config;
    std::memset(&config, 0x55, sizeof config);
    machine.record.assign(2000, 0xEE);
    ASSERT_TRUE(dvmGetZelConfiguration(&config.record));
    EXPECT_EQ(config.record.bytes[sizeof config.record.bytes - 1], 0xEE);
    EXPECT_EQ(config.guard[0], 0x55);

    IPMI_CMD_RESPONSE response{};
    machine.ipmiReply = host::IpmiReply{0x00, std::vector<uint8_t>(2000, 0x77)};
    uint8_t none = 0;
    IPMI_CMD_REQUEST request{0x06, 0x01, &none, 0};
    EXPECT_NE(dvmSendRequestIpmi(&request, &response), 0);
    EXPECT_EQ(response.data[sizeof response.data - 1], 0x77);

    _RESMEM_DIMM_CONFIG dimm{};
    machine.record.assign(10, 0x11);
    ASSERT_TRUE(dvmGetResDimmConfig(2, 5, &dimm));
    EXPECT_EQ(machine.asked, std::make_tuple(host::Machine::ResMemRecord::dimmConfig, 2, 5));
    // The record is packed: its fields are copied out before they are compared.
    EXPECT_EQ(uint32_t{dimm.ulCartID}, 0x11111111u);
    EXPECT_EQ(uint32_t{dimm.ulValidSPD}, 0u);
}

TEST_F(HardwareFunctions, FirmwareVariablesTakeTheLengthInAndGiveItBack) {
    machine.variables["VZSBKT"] = {1, 2, 3, 4, 5, 6, 7, 8};
    char name[16] = "VZSBKT";
    char buffer[32] = {};
    int length = 4;
    ASSERT_TRUE(getEv(name, buffer, &length));
    EXPECT_EQ(length, 4);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EQ(buffer[4], 0);
    length = 16;
    ASSERT_TRUE(getEv(name, buffer, &length));
    EXPECT_EQ(length, 8);

    char missing[16] = "VZTMTE";
    EXPECT_FALSE(getEv(missing, buffer, &length));

    int empty = 0;
    ASSERT_TRUE(setEv(name, buffer, &empty));
    length = 16;
    ASSERT_TRUE(getEv(name, buffer, &length));
    EXPECT_EQ(length, 0);
}

TEST_F(HardwareFunctions, SpdRequestsNameBoardDimmAndOffset) {
    _SPDTLQVALUE request{0, 142, 3, 1};
    ASSERT_NE(dvmReadSingleSPDValue(&request), 0);
    EXPECT_EQ(request.value, static_cast<uint8_t>(100 + 30 + 142));
    request.value = 0x24;
    ASSERT_NE(dvmPutSPDValue(&request), 0);
    EXPECT_EQ(machine.spdWrite, std::make_tuple(1, 3, 142, 0x24));
}

TEST_F(HardwareFunctions, BoardControllerIsThereOnlyWhenTheMachineHasOne) {
    EXPECT_EQ(dvmGetControllerORB()->FindController("TamselController"), nullptr);
    machine.boardController = true;
    EXPECT_EQ(dvmGetControllerORB()->FindController("OtherController"), nullptr);
    auto* controller = dynamic_cast<TamselController*>(dvmGetControllerORB()->FindController("TamselController"));
    ASSERT_NE(controller, nullptr);
    unsigned char buffer[4] = {};
    unsigned char offset = 0x10;
    controller->OpenChannel(1);
    controller->Read(1, 0xA0, buffer, &offset, 4, 1);
    controller->CloseChannel(1);
    EXPECT_EQ(machine.channels, (std::vector<int>{1, -1}));
    EXPECT_EQ(buffer[0], 1 + 0xA0 + 0x10);
    EXPECT_EQ(buffer[3], 1 + 0xA0 + 0x10 + 3);
    EXPECT_EQ(ScanChainData().parseScanChainDeviceXml(2), 0x40);
}

TEST_F(HardwareFunctions, MemoryReportsFillTheCallersRecords) {
    _CORRECTED_MEMORY_INFO info{};
    std::vector<MemoryErrorCount> counts;
    EXPECT_FALSE(dvmWasMemoryCorrected(&info));
    EXPECT_FALSE(dvmGetMemoryErrorCounts(counts));
    machine.errorCounts = std::vector<MemoryErrorCount>{};
    EXPECT_FALSE(dvmWasMemoryCorrected(&info));
    EXPECT_TRUE(dvmGetMemoryErrorCounts(counts));
    EXPECT_TRUE(counts.empty());
    // The first place that corrected an error, past one that counted only uncorrected errors.
    machine.errorCounts = std::vector<MemoryErrorCount>{{1, 1, 0, 4}, {2, 7, 3, 0}, {2, 99, 3, 0}};
    ASSERT_TRUE(dvmWasMemoryCorrected(&info));
    EXPECT_EQ(info.board, 2);
    EXPECT_EQ(info.dimm, 7);
    ASSERT_TRUE(dvmGetMemoryErrorCounts(counts));
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0].uncorrected, 4u);

    unsigned int threshold = 99;
    EXPECT_FALSE(dvmVornGetEccThreshold(&threshold));
    EXPECT_EQ(threshold, 99u);

    const auto pae = std::make_unique<dvmMemData>();  // zeroed; too large for the stack
    ASSERT_EQ(GetPaeEnabled(pae.get()), 0);
    EXPECT_NE(pae->bytes[34] | pae->bytes[35], 0);
}

TEST_F(HardwareFunctions, ConfigurationDatabaseParsesTheMachinesText) {
    machine.sysconf = R"(<sysconf><SYSTEM key="A2C"><APPARATUS name="IPMISPD" enable="1"/></SYSTEM></sysconf>)";
    XmlObject database = dvmGetSysConfXml();
    const XmlObject* system = database.FindFirstMatch("SYSTEM", "@key='A2C'");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetXpathValue("APPARATUS[@name='IPMISPD']/@enable", ""), "1");
}

}  // namespace
