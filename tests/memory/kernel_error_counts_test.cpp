// The memory errors that the kernel's EDAC counters hold, as the memory component judges them on
// a Linux machine: the read and ECC tests are offered only where an error can be seen, the ECC
// test reports what the system has logged, and a pattern test what was counted during its run.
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

/// Firmware tables of one 8 GiB module with check bits, over the start of the memory.
memory_test::MemoryTables EccModule() {
    memory_test::MemoryTables tables;
    tables.Array(0x1000);
    tables.Mapping(0, 8 * 1024 * 1024 - 1, tables.Device({.locator = "DIMM 1", .totalWidth = 72}));
    return tables;
}

/// EDAC counters: each counter below sys/devices/system/edac/mc and its count.
using Counters = std::vector<std::pair<const char*, unsigned long long>>;

// One memory controller with two modules, nothing counted.
const Counters kNothingCounted{{"mc0/ce_count", 0},
                               {"mc0/ue_count", 0},
                               {"mc0/dimm0/dimm_ce_count", 0},
                               {"mc0/dimm0/dimm_ue_count", 0},
                               {"mc0/dimm1/dimm_ce_count", 0},
                               {"mc0/dimm1/dimm_ue_count", 0}};

class KernelErrorCounts : public testing::Test {
protected:
    KernelErrorCounts() {
        auto owned = std::make_unique<memory_test::TreesMachine>(trees.Path());
        machine = owned.get();
        installed.emplace(std::move(owned));
    }
    ~KernelErrorCounts() override { Uninitialize(nullptr); }

    void Count(const Counters& counters) const {
        for (const auto& [counter, count] : counters) trees.SetEdacCounter(counter, count);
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

    memory_test::KernelTrees trees{EccModule()};
    memory_test::TreesMachine* machine = nullptr;
    std::optional<memory_test::InstalledMachine> installed;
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

    Count(kNothingCounted);
    offered = Identify();
    EXPECT_THAT(offered, Contains("readTest"));
    EXPECT_THAT(offered, Contains("eccTest"));
    const Outcome read(RunTest("readTest"));
    EXPECT_EQ(read.state, xmldef::passed) << read.errorTitle;
    EXPECT_EQ(read.output, "Tested 4194304 of 4194304 bytes");
    EXPECT_EQ(Outcome(RunTest("eccTest")).state, xmldef::passed);
}

// The source is there when the tests are offered, and gone when they run.
TEST_F(KernelErrorCounts, TestsThatJudgeByTheLoggedErrorsFailWhereNoneCouldBeRead) {
    Count(kNothingCounted);
    Identify();
    trees.RemoveEdac();
    for (const char* test : {"eccTest", "readTest"}) {
        const Outcome outcome(RunTest(test));
        EXPECT_EQ(outcome.state, xmldef::failed) << test;
        EXPECT_EQ(outcome.errorTitle, kNoSource) << test;
    }
    // It compares what it wrote.
    EXPECT_EQ(Outcome(RunTest("addressTest")).state, xmldef::passed);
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
         "Board: 0, DIMM: 1",
         nullptr,
         nullptr},
        {"an uncorrected error since boot that no module holds",
         {{"mc0/ue_count", 3}},
         {},
         kUncorrectedEcc,
         "Board: 0, DIMM: 99",
         nullptr,
         nullptr},
        {"a corrected error in the run",
         {},
         {{"mc0/ce_count", 1}, {"mc0/dimm1/dimm_ce_count", 1}},
         kEcc,
         "Board: 0, DIMM: 2",
         kEcc,
         "Board 0 - DIMM 2"},
        {"an uncorrected error in the run, after a corrected one since boot",
         {{"mc0/ce_count", 5}, {"mc0/dimm0/dimm_ce_count", 5}},
         {{"mc0/ue_count", 1}, {"mc0/dimm1/dimm_ue_count", 1}},
         kUncorrectedEcc,
         "Board: 0, DIMM: 2",
         kUncorrectedEcc,
         "Board 0 - DIMM 2"},
        {"an uncorrected error in the run that no module holds",
         {},
         {{"mc0/ue_count", 3}},
         kUncorrectedEcc,
         "Board: 0, DIMM: 99",
         kUncorrectedEcc,
         "Board 0 - DIMM 99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trees.RemoveEdac();
        Count(kNothingCounted);
        Count(c.before);
        Identify();
        for (const char* test : {"marchTest", "readTest"}) {
            Count(kNothingCounted);
            Count(c.before);
            // The run waits for the memory to settle before it tests the first chunk.
            machine->onWait = [&] { Count(c.during); };
            const Outcome outcome(RunTest(test));
            machine->onWait = nullptr;
            EXPECT_EQ(outcome.errorTitle, c.patternTest != nullptr ? c.patternTest : "") << test;
            if (c.patternPlace != nullptr) {
                EXPECT_THAT(outcome.errorDescription, HasSubstr(c.patternPlace)) << test;
            }
        }
        for (int asking = 0; asking < 2; ++asking) {
            const Outcome outcome(RunTest("eccTest"));
            EXPECT_EQ(outcome.errorTitle, c.eccTest != nullptr ? c.eccTest : "");
            if (c.eccPlace != nullptr) {
                EXPECT_THAT(outcome.errorDescription, HasSubstr(c.eccPlace));
            }
        }
        Uninitialize(nullptr);
    }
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
    Count(kNothingCounted);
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
    EXPECT_THAT(outcome.errorDescription, HasSubstr("Board 0 - DIMM 2"));
    EXPECT_THAT(outcome.errorDescription, Not(HasSubstr("DIMM 1")));
}

}  // namespace
