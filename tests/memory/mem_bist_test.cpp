// The ROM-based memory self test as a host drives it through the entry points, on simulated
// servers whose firmware runs the self test at a reboot: the arming run, the reboot, a new
// Initialize from the state file and the result run.
#include "memory/dimm/mem_bist_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/device.h"
#include "host/hardware.h"
#include "host/machine/simulated/simulated_machine.h"
#include "host/names.h"
#include "host/text.h"
#include "host/xml.h"
#include "memory/memory_test_component.h"
#include "memory/support/memory_machine.h"
#include "quenlar/quenlar.h"

namespace {

using memory_test::InstalledMachine;
using memory_test::WorkingDirectory;
using testing::ElementsAre;
using testing::HasSubstr;

const std::string kMachines = QUENLAR_MACHINES_DIR;
const char* const kSelfTestSet[] = {"VZTMTF", "VZTDIAG", "VZTMET", "VZTMTC", "VZTMTD", "VZTMTS", "VZTMTR"};

// The SPD error log of FB-DIMM and DDR3 modules, where the self test counts what it finds; the
// correctable count at 220 is not looked at here.
constexpr int kCorrectableStatus = 218, kUncorrectableStatus = 219, kUncorrectableCount = 221;

/// The host's operator: answers each prompt with the answer the case gives, or with a reply
/// that carries none, and notes the questions and the state of each progress event.
struct Operator {
    static inline std::optional<std::string> answer;
    static inline std::vector<std::string> questions;
    static inline std::vector<std::string> states;

    static char* Callback(const char* text) {
        const XmlObject event(text);
        std::string reply;
        if (event.GetTag() == xmldef::diagPrompt) {
            questions.push_back(event.GetContent());
            reply = answer ? "<reply value=\"" + *answer + "\"/>" : "<reply/>";
        } else if (event.GetTag() == xmldef::diagUpdate) {
            states.push_back(event.GetAttributeValue(xmldef::currentState, ""));
        }
        return stringdup(reply.c_str());
    }
};

/// What a run came to, as the host reads the reply.
struct Outcome {
    explicit Outcome(const std::string& reply) {
        const XmlObject result(reply);
        state = result.GetAttributeValue(xmldef::currentState, "");
        for (const XmlObject& child : result.Children()) {
            if (child.GetTag() != xmldef::error) continue;
            title = child.GetAttributeValue(xmldef::key, "");
            detail = child.GetAttributeValue(xmldef::detail, "");
            description = child.GetContent();
        }
    }
    std::string state, title, description, detail;
};

/// A simulated machine whose firmware also fails where a case says: it refuses to store one
/// variable or to empty another, or cannot read some SPD bytes back; and that counts its reboots.
class Server : public host::SimulatedMachine {
public:
    using SimulatedMachine::SimulatedMachine;

    bool SetVariable(const std::string& name, const std::vector<uint8_t>& value) override {
        if (name == (value.empty() ? keptVariable : refusedVariable)) return false;
        return SimulatedMachine::SetVariable(name, value);
    }
    std::optional<uint8_t> ReadSpdByte(int board, int dimm, int offset) override {
        if (unreadableSpd.count(offset) != 0) return std::nullopt;
        return SimulatedMachine::ReadSpdByte(board, dimm, offset);
    }
    void Reboot() override {
        ++reboots;
        SimulatedMachine::Reboot();
        if (completedTests) SimulatedMachine::SetVariable("VZTMTF", {*completedTests, 0});
        if (dropsSelection) SimulatedMachine::SetVariable("VZTMTC", {});
    }
    /// The byte as the EEPROM holds it, whether or not it can be read.
    uint8_t StoredSpdByte(int board, int dimm, int offset) {
        return SimulatedMachine::ReadSpdByte(board, dimm, offset).value_or(0);
    }

    std::string refusedVariable;
    std::string keptVariable;
    std::set<int> unreadableSpd;
    /// The mask of completed tests that the firmware reports after a reboot, in place of its own.
    std::optional<uint8_t> completedTests;
    /// The firmware empties the mask of selected tests as it reboots.
    bool dropsSelection = false;
    int reboots = 0;
};

/// A server with one DIMM, board 1 DIMM 2, whose SPD error log holds these statuses and
/// counts, and the given firmware.
std::string SmallServer(const std::string& firmware, std::vector<uint8_t> log = {0, 0, 0, 0},
                        const std::string& modes = "health='1'") {
    std::vector<uint8_t> spd(kUncorrectableCount + 1, 0);
    std::copy(log.begin(), log.end(), spd.begin() + kCorrectableStatus);
    std::string data;
    for (const uint8_t byte : spd) data += strprintf("%02X ", static_cast<unsigned>(byte));
    return "<machine online='0' " + modes + "><eeprom board='1' dimm='2' data='" + data +
           "'/><variable name='VZTMTE' data='01'/>" + firmware + "</machine>";
}

class MemBist : public testing::Test {
protected:
    MemBist() {
        Operator::answer = "0";
        Operator::questions.clear();
        Operator::states.clear();
    }
    ~MemBist() override { Uninitialize(nullptr); }

    /// Makes the server the current machine, from a file of machines/ or a description, and
    /// starts the component on it.
    Server& Play(const std::string& machineFile) {
        installed.reset();
        auto played = std::make_unique<Server>(machineFile);
        machine = played.get();
        installed.emplace(std::move(played));
        Start();
        Execute("<id/>");
        return *machine;
    }
    Server& PlayDescription(const std::string& description) {
        std::ofstream(directory / "machine.xml") << description;
        return Play((directory / "machine.xml").string());
    }

    /// Initialize, from the state file once there is one.
    void Start() {
        Initialize(("<initialize component='libquenlar.so' " + StateFile() + "/>").c_str());
        SetCallback(&Operator::Callback);
        FreeLastSetCallbackResult();
    }
    /// The component is stored and a new one read back, as across the reboot of a real machine.
    void Restart() {
        Uninitialize(("<uninitialize " + StateFile() + "/>").c_str());
        Start();
    }
    /// Ends the component without storing it, and forgets what it stored, for the next case.
    void StartOver() {
        Uninitialize(nullptr);
        std::filesystem::remove(directory / "state.bin");
        Operator::questions.clear();
    }
    Outcome Run(const std::string& attributes = "") {
        return Outcome(Execute(("<runTest device='memory0' test='membistTest' " + attributes + "/>").c_str()));
    }

    static std::string Execute(const char* command) {
        std::string reply = ExecuteXMLCommand(command);
        FreeLastExecuteXMLCommandResult();
        return reply;
    }
    std::string StateFile() const { return "persistentFilename='" + (directory / "state.bin").string() + "'"; }

    static std::vector<uint8_t> Variable(const char* name) {
        char nameBuffer[16] = {};
        std::snprintf(nameBuffer, sizeof nameBuffer, "%s", name);
        std::vector<uint8_t> value(4096);
        int length = static_cast<int>(value.size());
        if (!getEv(nameBuffer, reinterpret_cast<char*>(value.data()), &length)) return {};
        value.resize(static_cast<std::size_t>(length));
        return value;
    }
    static bool SelfTestSetEmpty() {
        for (const char* name : kSelfTestSet)
            if (!Variable(name).empty()) return false;
        return true;
    }
    MemBistTest* StoredTest() {
        Device* device = GetMemoryTestComponent()->FindDevice("memory0");
        return device != nullptr ? dynamic_cast<MemBistTest*>(device->FindTest("membistTest")) : nullptr;
    }

    WorkingDirectory directory;
    std::optional<InstalledMachine> installed;
    Server* machine = nullptr;
};

TEST_F(MemBist, GoesThroughTheRebootToTheFirmwaresVerdict) {
    const struct {
        std::string machine;  // a file of machines/, or none for a self test that leaves tests out
        const char* state;
        const char* title;
        const char* description;
    } cases[] = {
        {kMachines + "/server.xml", "passed", "", ""},
        {"", "failed", "Selected MEMBIST tests did not execute", "Tests that did not execute: Sequential\n"},
        {kMachines + "/faulty-server.xml", "failed", "MEMBIST Error",
         "Seed:0x00000102, DIMM:2, Board:1, Error Type:Uncorrectable, DQ:2C, Address:0x000000001F4A0040, "
         "Fail Data:0xFFFFEFFFFFFFFFFF, Test:Sequential, Loop Count:1, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        if (c.machine.empty()) {
            PlayDescription(SmallServer("<firmware selfTest='incomplete'/>"));
        } else {
            Play(c.machine);
        }
        const Outcome arming = Run("membistSeed='258'");
        EXPECT_EQ(arming.state, "passed") << arming.title;
        EXPECT_EQ(machine->reboots, 1);
        EXPECT_EQ(Operator::questions.size(), 1u);
        EXPECT_THAT(Operator::states, testing::Contains("rebooting"));

        Restart();
        const Outcome result = Run();
        EXPECT_EQ(result.state, c.state);
        EXPECT_EQ(result.title, c.title);
        EXPECT_THAT(result.description, HasSubstr(c.description));
        EXPECT_EQ(machine->reboots, 1);
        EXPECT_EQ(Operator::questions.size(), 1u) << "the result run asks nothing";
        EXPECT_TRUE(SelfTestSetEmpty());
        EXPECT_EQ(Variable("VZTMTA"), std::vector<uint8_t>(9, 0));
        StartOver();
    }
}

// The arming run selects the Sequential test alone.
TEST_F(MemBist, FailsOnlyOnASelectedTestThatDidNotComplete) {
    const struct {
        uint8_t completed;
        bool dropsSelection;  // the test that the arming selected is asked for all the same
        const char* state;
        const char* title;
    } cases[] = {
        {0x01, false, "passed", ""},
        {0x3F, false, "passed", ""},  // every test, the selected one among them
        {0x02, false, "failed", "Selected MEMBIST tests did not execute"},
        {0x01, true, "passed", ""},
        {0x00, true, "failed", "Selected MEMBIST tests did not execute"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.completed} << (c.dropsSelection ? ", selection dropped" : ""));
        Server& server = Play(kMachines + "/server.xml");
        server.completedTests = c.completed;
        server.dropsSelection = c.dropsSelection;
        ASSERT_EQ(Run().state, "passed");
        Restart();
        const Outcome result = Run();
        EXPECT_EQ(result.state, c.state);
        EXPECT_EQ(result.title, c.title);
        if (*c.title != '\0') {
            EXPECT_THAT(result.description, HasSubstr("Tests that did not execute: Sequential\n"));
        }
        EXPECT_TRUE(SelfTestSetEmpty());
        StartOver();
    }
}

TEST_F(MemBist, ArmsTheFirmwareWithTheOperatorsChoices) {
    const struct {
        const char* attributes;
        const char* duration;
        uint8_t method;
        std::vector<uint8_t> seed;
    } cases[] = {
        {"", "up to 3 minutes", 0x01, {0, 0, 0, 0}},
        {"membistTimeOrLoop='127' membistSeed='258'", "up to 9 minutes", 0x7F, {0x02, 0x01, 0, 0}},
        {"membistTimeBased='1' membistTimeOrLoop='11'", "up to 110 minutes", 0x8B, {0, 0, 0, 0}},
        {"membistTimeBased='1' membistTimeOrLoop='12'", "up to 2 hours", 0x8C, {0, 0, 0, 0}},
        {"membistTimeBased='1' membistTimeOrLoop='15'", "up to 2 hours", 0x8F, {0, 0, 0, 0}},
        {"membistTimeBased='1' membistTimeOrLoop='16' membistSeed='0xFFFFFFFF'",
         "up to 3 hours",
         0x90,
         {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    Play(kMachines + "/server.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        Operator::questions.clear();
        ASSERT_EQ(Run(c.attributes).state, "passed");
        ASSERT_EQ(Operator::questions.size(), 1u);
        EXPECT_THAT(Operator::questions[0], HasSubstr(c.duration));
        EXPECT_THAT(Operator::questions[0], HasSubstr("It will require a reboot of your system."));
        EXPECT_THAT(Variable("VZTDIAG"), ElementsAre(0x01));
        EXPECT_THAT(Variable("VZTMET"), ElementsAre(c.method));
        EXPECT_THAT(Variable("VZTMTC"), ElementsAre(0x01, 0x00));
        EXPECT_EQ(Variable("VZTMTS"), c.seed);
        ASSERT_EQ(Variable("VZTMTD").size(), 19u);
        EXPECT_EQ(Variable("VZTMTD")[0], 1);
        // The firmware's results wait for a result run; clearing them arms the next case afresh.
        EXPECT_EQ(Run().state, "passed");
    }
}

TEST_F(MemBist, RebootsOnlyOnTheAnswerOk) {
    const std::optional<std::string> refusals[] = {std::string(""), std::string("1"), std::nullopt};
    Play(kMachines + "/server.xml");
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.value_or("no answer"));
        Operator::answer = refusal;
        const Outcome outcome = Run();
        // The operator called the test off: that is no verdict on the memory.
        EXPECT_EQ(outcome.state, "canceled");
        EXPECT_EQ(outcome.title, "");
        EXPECT_EQ(machine->reboots, 0);
        EXPECT_TRUE(SelfTestSetEmpty());
        EXPECT_TRUE(Variable("VZTMTA").empty());
    }
}

TEST_F(MemBist, DisarmsWithoutARebootWhenTheFirmwareRefusesAVariable) {
    for (const char* refused : {"VZTDIAG", "VZTMTS", "VZTMTA"}) {
        SCOPED_TRACE(refused);
        Play(kMachines + "/server.xml").refusedVariable = refused;
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.state, "failed");
        EXPECT_EQ(outcome.title, "MEMBIST not armed");
        EXPECT_THAT(outcome.description, HasSubstr(refused));
        EXPECT_EQ(machine->reboots, 0);
        EXPECT_TRUE(SelfTestSetEmpty());
        StartOver();
    }
}

TEST_F(MemBist, DisarmsWhenTheMachineCannotReboot) {
    PlayDescription(SmallServer(""));
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.state, "failed");
    EXPECT_EQ(outcome.title, "Reboot Not Available");
    EXPECT_EQ(machine->reboots, 1);
    EXPECT_TRUE(SelfTestSetEmpty());
    // Nothing is taken for results: the next run asks again.
    EXPECT_EQ(Run().title, "Reboot Not Available");
    EXPECT_EQ(Operator::questions.size(), 2u);
}

TEST_F(MemBist, DoesNotPassOnResultsThatItCannotClear) {
    Play(kMachines + "/server.xml");
    ASSERT_EQ(Run().state, "passed");
    Restart();
    machine->keptVariable = "VZTMTR";
    EXPECT_EQ(Run().title, "MEMBIST results not cleared");
    EXPECT_TRUE(Variable("VZTMTF").empty()) << "the others are emptied all the same";
}

TEST_F(MemBist, ReportsAMemoryErrorHoweverManyTheFirmwareFound) {
    for (const int errors : {1, 127, 128, 255}) {
        SCOPED_TRACE(errors);
        std::string firmware = "<firmware selfTest='fails'>";
        for (int i = 0; i < errors; ++i) firmware += "<error board='1' dimm='2'/>";
        PlayDescription(SmallServer(firmware + "</firmware>"));
        ASSERT_EQ(Run().state, "passed");
        Restart();
        const Outcome result = Run("membistSeed='7'");
        EXPECT_EQ(result.state, "failed");
        EXPECT_EQ(result.title, "MEMBIST Error");
        EXPECT_EQ(result.detail, "7");
        EXPECT_THAT(result.description, HasSubstr("DIMM:2, Board:1, Error Type:Uncorrectable, Test:Sequential"));
        StartOver();
    }
}

// A server's own firmware tables, whose six modules the naming rules all number board 0, DIMM 1.
TEST_F(MemBist, AnErrorWhoseNumbersSeveralModulesHaveSaysHowManyItMayBe) {
    PlayDescription("<machine online='0'><smbios dump='" QUENLAR_TEST_DATA
                    "/server-six-dimms.bin'/><variable name='VZTMTE' data='01'/><firmware selfTest='fails'>"
                    "<error board='0' dimm='1'/></firmware></machine>");
    ASSERT_EQ(Run().state, "passed");
    Restart();
    const Outcome result = Run();
    EXPECT_EQ(result.title, "MEMBIST Error");
    EXPECT_THAT(result.description, HasSubstr("DIMM:1, Board:0 (one of 6 modules with these numbers), Error Type:"));
}

TEST_F(MemBist, CountsTheErrorInTheFailingDimmsSpdLog) {
    const struct {
        const char* error;
        std::vector<uint8_t> log;  // statuses 218 and 219, counts 220 and 221
        std::set<int> unreadable;
        const char* modes;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"type='correctable'", {0x00, 0x00, 0x04, 0x00}, {}, "health='1'", {0x08, 0x00, 0x05, 0x00}},
        {"", {0x00, 0x02, 0x00, 0x04}, {}, "health='1'", {0x00, 0x0B, 0x00, 0x05}},
        {"", {0x00, 0x00, 0x00, 0xFF}, {}, "health='1'", {0x00, 0x09, 0x00, 0xFF}},
        {"", {0x00, 0x00, 0x00, 0x05}, {kUncorrectableCount}, "health='1'", {0x00, 0x09, 0x00, 0x05}},
        {"", {0x00, 0x00, 0x00, 0x05}, {kUncorrectableStatus}, "health='1'", {0x00, 0x00, 0x00, 0x06}},
        {"", {0x00, 0x00, 0x00, 0x05}, {}, "health='0'", {0x00, 0x00, 0x00, 0x05}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.error << " " << c.modes << " count " << int{c.log[3]});
        const std::string firmware =
            std::string("<firmware selfTest='fails'><error board='1' dimm='2' ") + c.error + "/></firmware>";
        PlayDescription(SmallServer(firmware, c.log, c.modes)).unreadableSpd = c.unreadable;
        ASSERT_EQ(Run().state, "passed");
        Restart();
        EXPECT_EQ(Run().title, "MEMBIST Error");
        std::vector<uint8_t> log;
        for (int offset = kCorrectableStatus; offset <= kUncorrectableCount; ++offset)
            log.push_back(machine->StoredSpdByte(1, 2, offset));
        EXPECT_EQ(log, c.expected);
        StartOver();
    }
}

TEST_F(MemBist, KeepsItsVerdictInTheStateFileAndStartsEachRunAfresh) {
    Play(kMachines + "/faulty-server.xml");
    ASSERT_EQ(Run().state, "passed");
    Restart();
    ASSERT_EQ(Run().title, "MEMBIST Error");
    Restart();
    MemBistTest* restored = StoredTest();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetErrorCode(), MemBistTest::kMemoryError);
    const std::unique_ptr<Persistent> copy(restored->CreateCopy());
    EXPECT_EQ(dynamic_cast<MemBistTest&>(*copy).GetErrorCode(), MemBistTest::kMemoryError);
    EXPECT_THAT(restored->GetXmlString(), HasSubstr("romTest=\"1\""));

    // The stored failure was the last result run's: this arming run reboots and passes.
    EXPECT_EQ(Run().state, "passed");
    EXPECT_EQ(StoredTest()->GetErrorCode(), MemBistTest::kNoFailure);
}

}  // namespace
