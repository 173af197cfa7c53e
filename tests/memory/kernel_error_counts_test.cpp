// The memory errors that the kernel's EDAC counters hold, as the memory component judges them on
// a Linux machine: the read and ECC tests are offered only where an error can be seen, the ECC
// test reports what the system has logged, and a pattern test what was counted during its run,
// each naming a module only where the counter's label is the firmware's for one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/names.h"
#include "host/smbios/smbios.h"
#include "host/xml.h"
#include "memory/memory_test_component.h"
#include "memory/private/linux_user_space_allocator.h"
#include "memory/private/memory_test_framework.h"
#include "memory/private/sequential_read_algorithm.h"
#include "memory/private/tested_words.h"
#include "memory/support/component_run.h"
#include "memory/support/kernel_trees.h"
#include "memory/support/memory_machine.h"
#include "memory/total_memory_device.h"
#include "quenlar/quenlar.h"

namespace {

using memory_test::Execute;
using memory_test::Outcome;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

constexpr char kEcc[] = "Error correction code";
constexpr char kUncorrectedEcc[] = "Uncorrectable ECC error";
constexpr char kNoSource[] = "No ECC error source could be read";

/// A memory device as the firmware lists it.
struct Socket {
    const char* bank;
    const char* locator;
};

/// Firmware tables of 1 GiB modules with check bits, one after another from the start of the memory.
memory_test::MemoryTables EccModules(const std::vector<Socket>& sockets) {
    constexpr uint32_t kModuleKilobytes = 1024 * 1024;
    memory_test::MemoryTables tables;
    tables.Array(0x1000);
    uint32_t start = 0;
    for (const Socket& socket : sockets) {
        const uint16_t device =
            tables.Device({.locator = socket.locator, .bank = socket.bank, .size = 1024, .totalWidth = 72});
        tables.Mapping(start, start + kModuleKilobytes - 1, device);
        start += kModuleKilobytes;
    }
    return tables;
}

// Two processors of two modules each: boards 1 and 2, DIMMs 1 and 2 on each.
const std::vector<Socket> kTwoProcessors{
    {"BANK 0", "PROC 1 DIMM 1"}, {"BANK 0", "PROC 1 DIMM 2"}, {"BANK 0", "PROC 2 DIMM 1"}, {"BANK 0", "PROC 2 DIMM 2"}};

/// EDAC counters: each counter below sys/devices/system/edac/mc and its count.
using Counters = std::vector<std::pair<std::string, unsigned long long>>;
/// EDAC modules below sys/devices/system/edac/mc and their labels.
using Labels = std::vector<std::pair<const char*, const char*>>;

/// EDAC's memory controllers and modules as a driver lays them out, nothing counted.
struct EdacLayout {
    Counters counters;
    Labels labels;
};

Counters NothingCounted(const std::vector<const char*>& controllers, const Labels& modules) {
    Counters counters;
    for (const char* controller : controllers) {
        for (const char* counter : {"/ce_count", "/ue_count"})
            counters.emplace_back(std::string(controller) + counter, 0);
    }
    for (const auto& [module, label] : modules) {
        for (const char* counter : {"/dimm_ce_count", "/dimm_ue_count"})
            counters.emplace_back(std::string(module) + counter, 0);
    }
    return counters;
}

// The driver that reads the firmware's tables: every module on one controller, labelled by its
// bank locator and locator.
const Labels kFirmwareLabels{{"mc0/dimm0", "BANK 0 PROC 1 DIMM 1"},
                             {"mc0/dimm1", "BANK 0 PROC 1 DIMM 2"},
                             {"mc0/dimm2", "BANK 0 PROC 2 DIMM 1"},
                             {"mc0/dimm3", "BANK 0 PROC 2 DIMM 2"}};
const EdacLayout kOneController{NothingCounted({"mc0"}, kFirmwareLabels), kFirmwareLabels};

// A controller of each processor, its modules labelled as the firmware names them.
const Labels kControllerLabels{{"mc0/dimm0", "BANK 0 PROC 1 DIMM 1"},
                               {"mc0/dimm1", "BANK 0 PROC 1 DIMM 2"},
                               {"mc1/dimm0", "BANK 0 PROC 2 DIMM 1"},
                               {"mc1/dimm1", "BANK 0 PROC 2 DIMM 2"}};
const EdacLayout kTwoControllers{NothingCounted({"mc0", "mc1"}, kControllerLabels), kControllerLabels};

/// Expects the place of a logged error in an error's description; where it names no board, none.
void ExpectPlace(const std::string& description, const std::string& place) {
    EXPECT_THAT(description, HasSubstr(place));
    if (!place.starts_with("Board")) {
        EXPECT_THAT(description, Not(HasSubstr("Board")));
    }
}

/// A placement case: EDAC's modules laid out, some labels changed, and what is counted during the
/// run; the error that it fails with and its place in the pattern test's and the ECC test's forms.
struct PlacementCase {
    const char* what;
    const EdacLayout* layout;
    Labels labels;
    Counters during;
    const char* title;
    const char* patternPlace;
    const char* eccPlace;
};

class KernelErrorCounts : public testing::Test {
protected:
    explicit KernelErrorCounts(const std::vector<Socket>& sockets = kTwoProcessors) : trees(EccModules(sockets)) {
        Install();
    }
    explicit KernelErrorCounts(const host::SmbiosTables& firmware) : trees(firmware) { Install(); }
    ~KernelErrorCounts() override { Uninitialize(nullptr); }

    void Count(const Counters& counters) const {
        for (const auto& [counter, count] : counters) trees.SetEdacCounter(counter, count);
    }
    void Lay(const EdacLayout& layout) const {
        trees.RemoveEdac();
        Count(layout.counters);
        for (const auto& [module, label] : layout.labels) trees.SetEdacLabel(module, label);
    }

    /// The names of the tests that an identification offers.
    std::vector<std::string> Identify() {
        memory_test::StartComponent();
        XmlObject reply(Execute("<id/>"));
        std::vector<std::string> names;
        for (const XmlObject* test : reply.FindMatchingObjects(xmldef::test, ""))
            names.push_back(test->GetAttributeValue(xmldef::name, ""));
        return names;
    }

    static std::string RunTest(const std::string& test) {
        return Execute("<runTest device='memory0' test='" + test + "' endAddress='4M' retries='0'/>");
    }

    /// For each case, marchTest with the counts counted during its run, then eccTest, which both fail
    /// with the case's title, each naming the case's place in its own form.
    void ExpectPlacements(const std::vector<PlacementCase>& cases) {
        for (const PlacementCase& c : cases) {
            SCOPED_TRACE(c.what);
            Lay(*c.layout);
            for (const auto& [module, label] : c.labels) trees.SetEdacLabel(module, label);
            Identify();
            machine->onWait = [&] { Count(c.during); };
            const Outcome march(RunTest("marchTest"));
            machine->onWait = nullptr;
            EXPECT_EQ(march.errorTitle, c.title);
            ExpectPlace(march.errorDescription, c.patternPlace);
            const Outcome ecc(RunTest("eccTest"));
            EXPECT_EQ(ecc.errorTitle, c.title);
            ExpectPlace(ecc.errorDescription, c.eccPlace);
            Uninitialize(nullptr);
        }
    }

    memory_test::KernelTrees trees;
    memory_test::TreesMachine* machine = nullptr;
    std::optional<memory_test::InstalledMachine> installed;

private:
    void Install() {
        auto owned = std::make_unique<memory_test::TreesMachine>(trees.Path());
        machine = owned.get();
        installed.emplace(std::move(owned));
    }
};

TEST_F(KernelErrorCounts, ReadAndEccTestsAreOfferedOnlyWhereAnErrorCanBeSeen) {
    // No EDAC memory controller, no memory controller that a decoder knows, no event log.
    std::vector<std::string> offered = Identify();
    EXPECT_EQ(offered,
              (std::vector<std::string>{"addressTest", "randomAddressTest", "marchTest", "noiseTest", "walkTest"}));
    for (const char* test : {"readTest", "eccTest"}) {
        const Outcome outcome(RunTest(test));
        EXPECT_EQ(outcome.state, xmldef::failed) << test;
        EXPECT_EQ(outcome.errorTitle, "Test not found") << test;
    }
    Uninitialize(nullptr);

    Lay(kOneController);
    offered = Identify();
    EXPECT_THAT(offered, Contains("readTest"));
    EXPECT_THAT(offered, Contains("eccTest"));
    const Outcome read(RunTest("readTest"));
    EXPECT_EQ(read.state, xmldef::passed) << read.errorTitle;
    EXPECT_EQ(read.output, "Tested 4194304 of 4194304 bytes");
    EXPECT_EQ(Outcome(RunTest("eccTest")).state, xmldef::passed);
}

// The source is there when the tests are offered, and gone or unreadable when they run.
TEST_F(KernelErrorCounts, TestsThatJudgeByTheLoggedErrorsFailWhereNoneCouldBeRead) {
    const struct {
        const char* what;
        std::function<void(const memory_test::KernelTrees&)> spoil;
    } cases[] = {
        {"the driver unloaded", [](const memory_test::KernelTrees& trees) { trees.RemoveEdac(); }},
        {"a controller's count that cannot be read",
         [](const memory_test::KernelTrees& trees) { trees.RemoveEdacCounter("mc0/ue_count"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lay(kOneController);
        Identify();
        c.spoil(trees);
        for (const char* test : {"eccTest", "readTest"}) {
            const Outcome outcome(RunTest(test));
            EXPECT_EQ(outcome.state, xmldef::failed) << test;
            EXPECT_EQ(outcome.errorTitle, kNoSource) << test;
        }
        // It compares what it wrote.
        EXPECT_EQ(Outcome(RunTest("addressTest")).state, xmldef::passed);
    }
}

// What is counted before a run, however long ago, is the ECC test's to report, and it reports it
// on every run; a pattern test fails on what is counted during its own run only.
TEST_F(KernelErrorCounts, PatternTestsJudgeWhatWasCountedDuringTheirRun) {
    const struct {
        const char* what;
        Counters before, during;
        const char* eccTest;  // its error: title and description; nullptr: passed
        const char* eccPlace;
        const char* patternTest;  // marchTest's, readTest's
        const char* patternPlace;
    } cases[] = {
        {"nothing", {}, {}, nullptr, nullptr, nullptr, nullptr},
        {"a corrected error since boot",
         {{"mc0/ce_count", 1}, {"mc0/dimm0/dimm_ce_count", 1}},
         {},
         kEcc,
         "Board: 1, DIMM: 1",
         nullptr,
         nullptr},
        {"an uncorrected error since boot that no module holds",
         {{"mc0/ue_count", 3}},
         {},
         kUncorrectedEcc,
         "DIMM: 99",
         nullptr,
         nullptr},
        {"a corrected error in the run",
         {},
         {{"mc0/ce_count", 1}, {"mc0/dimm1/dimm_ce_count", 1}},
         kEcc,
         "Board: 1, DIMM: 2",
         kEcc,
         "Board 1 - DIMM 2"},
        {"an uncorrected error in the run, after a corrected one since boot",
         {{"mc0/ce_count", 5}, {"mc0/dimm0/dimm_ce_count", 5}},
         {{"mc0/ue_count", 1}, {"mc0/dimm1/dimm_ue_count", 1}},
         kUncorrectedEcc,
         "Board: 1, DIMM: 2",
         kUncorrectedEcc,
         "Board 1 - DIMM 2"},
        {"an uncorrected error in the run that no module holds",
         {},
         {{"mc0/ue_count", 3}},
         kUncorrectedEcc,
         "DIMM: 99",
         kUncorrectedEcc,
         "DIMM 99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lay(kOneController);
        Count(c.before);
        Identify();
        for (const char* test : {"marchTest", "readTest"}) {
            Lay(kOneController);
            Count(c.before);
            // The run waits for the memory to settle before it tests the first chunk.
            machine->onWait = [&] { Count(c.during); };
            const Outcome outcome(RunTest(test));
            machine->onWait = nullptr;
            EXPECT_EQ(outcome.errorTitle, c.patternTest != nullptr ? c.patternTest : "") << test;
            if (c.patternPlace != nullptr) {
                SCOPED_TRACE(test);
                ExpectPlace(outcome.errorDescription, c.patternPlace);
            }
        }
        for (int asking = 0; asking < 2; ++asking) {
            const Outcome outcome(RunTest("eccTest"));
            EXPECT_EQ(outcome.errorTitle, c.eccTest != nullptr ? c.eccTest : "");
            if (c.eccPlace != nullptr) {
                ExpectPlace(outcome.errorDescription, c.eccPlace);
            }
        }
        Uninitialize(nullptr);
    }
}

// EDAC's numbers are its own: a module is named where its label is the firmware's for exactly one
// module, and otherwise the error is no module's, on a board only where all that it may be is.
TEST_F(KernelErrorCounts, AModuleIsNamedWhereItsLabelIsTheFirmwaresForOne) {
    const std::vector<PlacementCase> cases = {
        {"the second processor's module, on the one controller of every module",
         &kOneController,
         {},
         {{"mc0/ue_count", 1}, {"mc0/dimm2/dimm_ue_count", 1}},
         kUncorrectedEcc,
         "Board 2 - DIMM 1",
         "Board: 2, DIMM: 1"},
        {"the second controller's second module",
         &kTwoControllers,
         {},
         {{"mc1/ue_count", 1}, {"mc1/dimm1/dimm_ue_count", 1}},
         kUncorrectedEcc,
         "Board 2 - DIMM 2",
         "Board: 2, DIMM: 2"},
        {"a corrected error of the first controller's second module",
         &kTwoControllers,
         {},
         {{"mc0/ce_count", 1}, {"mc0/dimm1/dimm_ce_count", 1}},
         kEcc,
         "Board 1 - DIMM 2",
         "Board: 1, DIMM: 2"},
        {"the second controller's own count, whose modules are the second processor's",
         &kTwoControllers,
         {},
         {{"mc1/ue_count", 2}},
         kUncorrectedEcc,
         "Board 2 - DIMM 99",
         "Board: 2, DIMM: 99"},
        {"a label that fits no module",
         &kTwoControllers,
         {{"mc1/dimm0", "CPU1 CHANNEL A DIMM 0"}},
         {{"mc1/ue_count", 1}, {"mc1/dimm0/dimm_ue_count", 1}},
         kUncorrectedEcc,
         "DIMM 99",
         "DIMM: 99"},
        {"the own count of a controller with a module that fits none",
         &kTwoControllers,
         {{"mc1/dimm0", "CPU1 CHANNEL A DIMM 0"}},
         {{"mc1/ue_count", 1}},
         kUncorrectedEcc,
         "DIMM 99",
         "DIMM: 99"},
        {"a corrected error of a module without a label",
         &kOneController,
         {{"mc0/dimm2", ""}},
         {{"mc0/ce_count", 1}, {"mc0/dimm2/dimm_ce_count", 1}},
         kEcc,
         "DIMM 99",
         "DIMM: 99"},
    };
    ExpectPlacements(cases);
}

// One processor's modules, two of which the firmware does not tell apart, and bank locators so
// long that EDAC cuts the labels made of them.
const std::vector<Socket> kOneProcessor{{"P0_Node0_Channel0_Dimm0", "PROC 1 DIMM 1"},
                                        {"P0_Node0_Channel1_Dimm0", "PROC 1 DIMM 2"},
                                        {"BANK 1", "PROC 1 DIMM 3"},
                                        {"BANK 1", "PROC 1 DIMM 3"}};
const Labels kOneProcessorLabels{{"mc0/dimm0", "P0_Node0_Channel0_Dimm0 PROC 1 "},
                                 {"mc0/dimm1", "P0_Node0_Channel1_Dimm0 PROC 1 "},
                                 {"mc0/dimm2", "BANK 1 PROC 1 DIMM 3"},
                                 {"mc0/dimm3", "BANK 1 PROC 1 DIMM 3"}};
const EdacLayout kOneProcessorController{NothingCounted({"mc0"}, kOneProcessorLabels), kOneProcessorLabels};

class OneProcessorErrorCounts : public KernelErrorCounts {
protected:
    OneProcessorErrorCounts() : KernelErrorCounts(kOneProcessor) {}
};

// Where every module is on one board, an error that no module can be given is still that board's.
TEST_F(OneProcessorErrorCounts, AModuleIsNamedFromACutLabelAndAnErrorOfNoneOnTheOneBoard) {
    const std::vector<PlacementCase> cases = {
        {"a cut label",
         &kOneProcessorController,
         {},
         {{"mc0/ue_count", 1}, {"mc0/dimm1/dimm_ue_count", 1}},
         kUncorrectedEcc,
         "Board 1 - DIMM 2",
         "Board: 1, DIMM: 2"},
        {"a label that two modules share",
         &kOneProcessorController,
         {},
         {{"mc0/ue_count", 1}, {"mc0/dimm3/dimm_ue_count", 1}},
         kUncorrectedEcc,
         "Board 1 - DIMM 99",
         "Board: 1, DIMM: 99"},
        {"a label that fits no module",
         &kOneProcessorController,
         {{"mc0/dimm0", "DIMM_A1"}},
         {{"mc0/ce_count", 1}, {"mc0/dimm0/dimm_ce_count", 1}},
         kEcc,
         "Board 1 - DIMM 99",
         "Board: 1, DIMM: 99"},
        {"the controller's own count",
         &kOneProcessorController,
         {},
         {{"mc0/ue_count", 4}},
         kUncorrectedEcc,
         "Board 1 - DIMM 99",
         "Board: 1, DIMM: 99"},
    };
    ExpectPlacements(cases);
}

// A server's own firmware tables: six modules, P1-DIMM1A to P2-DIMM1F, which the naming rules all
// put on board 0 as DIMM 1, the bank locators telling their channels apart. The kernel's driver
// for the firmware's tables labels each by its bank locator and locator, cut to 31 characters.
const Labels kSixModuleLabels{
    {"mc0/dimm0", "P0_Node0_Channel0_Dimm0 P1-DIMM"}, {"mc0/dimm1", "P0_Node0_Channel1_Dimm0 P1-DIMM"},
    {"mc0/dimm2", "P0_Node0_Channel2_Dimm0 P1-DIMM"}, {"mc0/dimm3", "P1_Node1_Channel0_Dimm0 P2-DIMM"},
    {"mc0/dimm4", "P1_Node1_Channel1_Dimm0 P2-DIMM"}, {"mc0/dimm5", "P1_Node1_Channel2_Dimm0 P2-DIMM"}};
const EdacLayout kSixModuleController{NothingCounted({"mc0"}, kSixModuleLabels), kSixModuleLabels};

class SixModuleServerErrorCounts : public KernelErrorCounts {
protected:
    SixModuleServerErrorCounts() : KernelErrorCounts(host::ReadSmbiosDump(QUENLAR_TEST_DATA "/server-six-dimms.bin")) {}
};

// The board and DIMM numbers fit every module: the module's name follows them, as a compare error
// gives it.
TEST_F(SixModuleServerErrorCounts, AModuleWhoseNumbersOthersShareIsNamedAfterThem) {
    const std::vector<PlacementCase> cases = {
        {"a corrected error of the second processor's first module",
         &kSixModuleController,
         {},
         {{"mc0/ce_count", 1}, {"mc0/dimm3/dimm_ce_count", 1}},
         kEcc,
         "Board 0 - DIMM 1 (Bank 0 - DIMM 1D)",
         "Board: 0, DIMM: 1 (Bank 0 - DIMM 1D)"},
        {"an uncorrected error of the first module",
         &kSixModuleController,
         {},
         {{"mc0/ue_count", 1}, {"mc0/dimm0/dimm_ue_count", 1}},
         kUncorrectedEcc,
         "Board 0 - DIMM 1 (Bank 0 - DIMM 1A)",
         "Board: 0, DIMM: 1 (Bank 0 - DIMM 1A)"},
        {"the controller's own count, which names no module",
         &kSixModuleController,
         {},
         {{"mc0/ue_count", 2}},
         kUncorrectedEcc,
         "Board 0 - DIMM 99",
         "Board: 0, DIMM: 99"},
    };
    ExpectPlacements(cases);
}

/// The read test's own algorithm, with another process holding two bits of a word of the first
/// chunk wrong before it is read. On such memory the controller finds the word beyond correcting
/// as it is read, and the kernel counts it; here the other process counts it too, in the second
/// module's counters.
class ReadOfAWordHeldWrong : public Stored<ReadOfAWordHeldWrong, TestAlgorithm> {
public:
    static constexpr size_t kWord = 4321;
    static constexpr Word kBits = Word{1} << 17 | Word{1} << 40;

    explicit ReadOfAWordHeldWrong(const memory_test::KernelTrees* trees = nullptr) : mTrees(trees) {}

    const char* GetRealClassName() const override { return "ReadOfAWordHeldWrong"; }
    bool ComparesData() const override { return mRead.ComparesData(); }
    void TestChunk(void* chunk, size_t bytes) override {
        if (!heldWrong) {
            heldWrong = true;
            HoldWrongInChild(static_cast<Word*>(chunk) + kWord);
        }
        mRead.TestChunk(chunk, bytes);
    }

    bool heldWrong = false;

private:
    void HoldWrongInChild(Word* word) const {
        const pid_t child = fork();
        if (child == 0) {
            StoreWord(word, LoadWord(word) ^ kBits);
            mTrees->SetEdacCounter("mc0/ue_count", 1);
            mTrees->SetEdacCounter("mc0/dimm1/dimm_ue_count", 1);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    SequentialReadAlgorithm mRead;
    const memory_test::KernelTrees* mTrees;
};

TEST_F(KernelErrorCounts, ReadTestFailsOnAWordHeldWrongThatTheKernelCounted) {
    Lay(kOneController);
    Identify();
    // The modules' corrected errors from before the run are not the run's.
    Count({{"mc0/ce_count", 2}, {"mc0/dimm0/dimm_ce_count", 2}});
    MemoryTestComponent& component = *GetMemoryTestComponent();
    auto& device = dynamic_cast<TotalMemoryDevice&>(**component.BeginDevices());
    auto* algorithm = new ReadOfAWordHeldWrong(&trees);
    MemoryTestFramework test("readTest", "Read test", "", &device, new LinuxUserSpaceAllocator, algorithm);
    XmlObject command("<runTest endAddress='4M' retries='0'/>");
    const Outcome outcome(test.Run(command));
    ASSERT_TRUE(algorithm->heldWrong);
    EXPECT_EQ(outcome.state, xmldef::failed);
    EXPECT_EQ(outcome.errorTitle, kUncorrectedEcc);
    EXPECT_THAT(outcome.errorDescription, HasSubstr("Board 1 - DIMM 2"));
    EXPECT_THAT(outcome.errorDescription, Not(HasSubstr("DIMM 1")));
}

}  // namespace
