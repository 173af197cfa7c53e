// The pattern tests on this machine's own memory, in segments of the real allocator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host/names.h"
#include "host/text.h"
#include "memory/private/address_algorithm.h"
#include "memory/private/linux_user_space_allocator.h"
#include "memory/private/march_algorithm.h"
#include "memory/private/memory_test_framework.h"
#include "memory/private/tested_words.h"
#include "memory/support/component_run.h"
#include "memory/support/driver_bench.h"
#include "memory/support/flipped_bit.h"
#include "memory/support/memory_machine.h"
#include "quenlar/quenlar.h"

namespace {

using driver_bench::kMiB;
using driver_bench::Outcome;
using memory_test::Execute;
using memory_test::StartComponent;
using testing::HasSubstr;

/// The shared-memory segments that this process created and that still exist.
int SegmentsOfThisProcess() {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);  // the heading
    int segments = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long long key = 0, id = 0, mode = 0, size = 0, creator = 0;
        fields >> key >> id >> mode >> size >> creator;
        segments += creator == getpid();
    }
    return segments;
}

// The component through the entry points, on a machine of one 8 GiB module whose waits take no
// time and whose host bridge can log an ECC error.
class RealMemory : public testing::Test {
protected:
    RealMemory() {
        memory_test::MemoryTables tables;
        tables.Array(0x1000);
        tables.Mapping(0, 8 * 1024 * 1024, tables.Device({.locator = "DIMM 1"}));
        auto owned = std::make_unique<driver_bench::Machine>(tables.Xml());
        machine = owned.get();
        installed = std::make_unique<memory_test::InstalledMachine>(std::move(owned));
    }
    ~RealMemory() override { Uninitialize(nullptr); }

    memory_test::WorkingDirectory directory;
    driver_bench::Machine* machine = nullptr;
    std::unique_ptr<memory_test::InstalledMachine> installed;
};

TEST_F(RealMemory, IdentificationOffersTheSixPatternTests) {
    StartComponent();
    const XmlObject reply(Execute("<id/>"));
    ASSERT_EQ(reply.Children().size(), 1u);
    const struct {
        const char* name;
        const char* caption;
    } expected[] = {
        {"addressTest", "Address test"}, {"randomAddressTest", "Random address test"},
        {"readTest", "Read test"},       {"marchTest", "March test"},
        {"noiseTest", "Noise test"},     {"walkTest", "Walk test"},
    };
    const std::vector<XmlObject>& tests = reply.Children()[0].Children();
    ASSERT_GE(tests.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(tests[i].GetAttributeValue(xmldef::name, ""), expected[i].name);
        EXPECT_EQ(tests[i].GetAttributeValue(xmldef::caption, ""), expected[i].caption);
    }
}

TEST_F(RealMemory, AddressTestPassesOverSixtyFourMebibytes) {
    StartComponent();
    Execute("<id/>");
    const Outcome outcome(
        Execute("<runTest device='memory0' test='addressTest' endAddress='64M' chunkSize='4M' retries='0'/>"));
    EXPECT_EQ(outcome.State(), xmldef::passed) << outcome.ErrorText();
    EXPECT_EQ(outcome.Output(), "Tested 67108864 of 67108864 bytes");
    EXPECT_EQ(SegmentsOfThisProcess(), 0);
}

// A size is taken only when every number in it is written whole; read in part, 4g would be a
// pass over 4 bytes.
TEST_F(RealMemory, EndAddressIsTakenOnlyWhenWrittenWhole) {
    StartComponent();
    Execute("<id/>");
    for (const char* accepted : {"4M", "4096K", "4194304", "0x400000", "0x40000*16", "MIN+2M*2", " 4 M "}) {
        const Outcome outcome(Execute(std::string("<runTest device='memory0' test='addressTest' endAddress='") +
                                      accepted + "' retries='0'/>"));
        EXPECT_EQ(outcome.State(), xmldef::passed) << accepted << ": " << outcome.ErrorText();
        EXPECT_EQ(outcome.Output(), "Tested 4194304 of 4194304 bytes") << accepted;
    }
    for (const char* refused : {"256MB", "4g", "1.5G", "4m", "4MB", "4M)", "0X400000", "0x400000K", "4,194,304", "1e6",
                                "-4M", "MAX+", "max", "9G", "99999999999999999999", "16777216G"}) {
        const Outcome outcome(Execute(std::string("<runTest device='memory0' test='addressTest' endAddress='") +
                                      refused + "' retries='0'/>"));
        EXPECT_EQ(outcome.State(), xmldef::failed) << refused;
        EXPECT_EQ(outcome.ErrorTitle(), "Parameter outside acceptable range") << refused;
        EXPECT_EQ(outcome.ErrorCode(), "frontEnd.frontEnd") << refused;
        EXPECT_THAT(outcome.ErrorText(), HasSubstr(std::string("You entered ") + refused +
                                                   ", please enter a value between 0 and 8589934592"))
            << refused;
    }
    EXPECT_EQ(SegmentsOfThisProcess(), 0);
}

// Wrapped in its type, each would pass over a range or in chunks that nobody asked for: 1G*5 is
// 1G in the chunk size's 32 bits, and 0-1+4M is 4M-1 in 64.
TEST_F(RealMemory, ArithmeticThatLeavesTheParametersTypeIsRefused) {
    StartComponent();
    Execute("<id/>");
    const struct {
        const char* setting;
        const char* refusal;
    } cases[] = {
        {"endAddress='4M' chunkSize='1G*5'", "You entered 1G*5, please enter a value between "},
        {"endAddress='4M' chunkSize='1G+1G+1G+1G+1G'", "You entered 1G+1G+1G+1G+1G, please enter a value between "},
        {"endAddress='0-1+4M'", "You entered 0-1+4M, please enter a value between 0 and 8589934592"},
        {"endAddress='4M' startAddress='1M-2M+2M'", "You entered 1M-2M+2M, please enter a value between 0 and "},
    };
    for (const auto& c : cases) {
        const Outcome outcome(
            Execute(std::string("<runTest device='memory0' test='addressTest' ") + c.setting + " retries='0'/>"));
        EXPECT_EQ(outcome.State(), xmldef::failed) << c.setting << ": " << outcome.Output();
        EXPECT_EQ(outcome.ErrorTitle(), "Parameter outside acceptable range") << c.setting;
        EXPECT_THAT(outcome.ErrorText(), HasSubstr(c.refusal)) << c.setting;
    }
    EXPECT_EQ(SegmentsOfThisProcess(), 0);
}

// The algorithms test whole 64-bit words: a range that ends inside a word is not claimed to its
// last byte.
TEST_F(RealMemory, ClaimsOnlyTheWholeWordsOfARangeThatEndsInsideOne) {
    StartComponent();
    Execute("<id/>");
    for (const char* test : {"addressTest", "marchTest", "noiseTest", "walkTest"}) {
        // 1% of 8 MiB is 83886 bytes: 10485 words and 6 bytes.
        const Outcome outcome(Execute(std::string("<runTest device='memory0' test='") + test +
                                      "' endAddress='8M' PctTestCoverage='MIN' retries='0'/>"));
        EXPECT_EQ(outcome.State(), xmldef::passed) << test << ": " << outcome.ErrorText();
        EXPECT_EQ(outcome.Output(), "Tested 83880 of 83886 bytes (whole 64-bit words only)") << test;
    }
    EXPECT_EQ(SegmentsOfThisProcess(), 0);
}

// A test read back from the state file asks the memory controller as a new one does.
TEST_F(RealMemory, RestoredTestFindsAnEccErrorThatTheControllerLogged) {
    const std::string state = "persistentFilename='" + (directory / "state.bin").string() + "'";
    StartComponent();
    Execute("<id/>");
    Uninitialize(("<uninitialize " + state + "/>").c_str());
    StartComponent(state);
    machine->LogEccErrorAt(0x40000000);
    const Outcome outcome(Execute("<runTest device='memory0' test='readTest' endAddress='4M' retries='0'/>"));
    EXPECT_EQ(outcome.ErrorTitle(), "Error correction code");
    EXPECT_THAT(outcome.ErrorText(), HasSubstr("Board 0 - DIMM 1"));
    EXPECT_EQ(SegmentsOfThisProcess(), 0);
}

class RealSegments : public driver_bench::Bench {};

/// The march test, with one bit of its first chunk changed between the second pass's writes and
/// the third pass's reads, on the first try only.
class MarchWithAFaultOnce : public Stored<MarchWithAFaultOnce, TestAlgorithm> {
public:
    static constexpr size_t kWord = 777;
    static constexpr Word kBit = Word{1} << 29;

    const char* GetRealClassName() const override { return "MarchWithAFaultOnce"; }
    void TestChunk(void* chunk, size_t bytes) override {
        auto* words = static_cast<Word*>(chunk);
        const bool first = chunks++ == 0;
        MarchAlgorithm::RunPasses(chunk, bytes, [&](int pass) {
            if (!first || pass != 2) return;
            planted = &words[kWord];
            StoreWord(planted, LoadWord(planted) ^ kBit);
        });
    }

    int chunks = 0;
    Word* planted = nullptr;
};

// Memory that failed once is not cured by a second try that passes.
TEST_F(RealSegments, MismatchOnTheFirstTryFailsTheRunThatARetryWouldPass) {
    auto* algorithm = new MarchWithAFaultOnce;
    test = std::make_unique<MemoryTestFramework>("marchTest", "March test", "", &device, new LinuxUserSpaceAllocator,
                                                 algorithm);
    XmlObject command("<runTest endAddress='2M' chunkSize='1M'/>");  // with the one retry a host gets by default
    const Outcome outcome(test->Run(command));
    ASSERT_NE(algorithm->planted, nullptr);
    EXPECT_EQ(outcome.State(), xmldef::failed);
    EXPECT_EQ(outcome.ErrorTitle(), "Memory compare mismatch");
    EXPECT_THAT(outcome.ErrorText(), HasSubstr(strprintf("Failed address 0x%llx, Expected 0x0, Actual 0x%llx",
                                                         static_cast<unsigned long long>(AddressOf(algorithm->planted)),
                                                         static_cast<unsigned long long>(MarchWithAFaultOnce::kBit))));
    EXPECT_EQ(algorithm->chunks, 1) << "tried again";
    EXPECT_EQ(SegmentsOfThisProcess(), 0);
}

// Other programs take memory while the run goes on. Every chunk tested stays held, so the run
// ends where free memory less 512 MiB no longer holds the next one, rather than grow until the
// kernel kills it; the result says how much it tested of what was asked.
TEST_F(RealSegments, EndsTheRangeWhereFreeMemoryThatFellNoLongerHoldsTheNextChunk) {
    const uint64_t reserve = 512 * kMiB;
    const struct {
        uint64_t fallsTo;  // while the second chunk is tested
        size_t chunksTested;
        const char* output;
    } cases[] = {
        {reserve + 2 * kMiB, 4, "Tested 8388608 of 8388608 bytes"},
        {reserve + 2 * kMiB - 1, 2, "Tested 4194304 of 8388608 bytes (the free memory less 512 MiB)"},
    };
    for (const auto& each : cases) {
        uint64_t freeMemory = uint64_t{64} << 30;
        algorithm = {};
        algorithm.onChunk = [&](size_t number, std::byte*, size_t) {
            if (number == 1) freeMemory = each.fallsTo;
        };
        test = std::make_unique<MemoryTestFramework>(
            "addressTest", "Address test", "", &device,
            new LinuxUserSpaceAllocator({[&freeMemory] { return freeMemory; }, nullptr}),
            new driver_bench::ScriptedAlgorithm(algorithm));
        const Outcome outcome = Run("endAddress='8M' chunkSize='2M'");
        EXPECT_EQ(outcome.State(), xmldef::passed) << each.fallsTo << outcome.ErrorText();
        EXPECT_EQ(outcome.Output(), each.output);
        EXPECT_EQ(algorithm.sizes.size(), each.chunksTested) << each.fallsTo;
        EXPECT_EQ(SegmentsOfThisProcess(), 0);
    }
}

TEST_F(RealSegments, BitFlippedByAnotherProcessFailsTheRunAtItsAddress) {
    auto* algorithm = new FlippedByAnotherProcess;
    test = std::make_unique<MemoryTestFramework>("addressTest", "Address test", "", &device,
                                                 new LinuxUserSpaceAllocator, algorithm);
    const Outcome outcome = Run("endAddress='2M' chunkSize='1M'");
    ASSERT_NE(algorithm->flipped, nullptr);
    const auto address = static_cast<unsigned long long>(AddressOf(algorithm->flipped));
    EXPECT_EQ(outcome.ErrorTitle(), "Memory compare mismatch");
    EXPECT_THAT(outcome.ErrorText(), HasSubstr(strprintf("Failed address 0x%llx, Expected 0x%llx, Actual 0x%llx",
                                                         address, address, address ^ FlippedByAnotherProcess::kBit)));
    EXPECT_EQ(SegmentsOfThisProcess(), 0);
}

}  // namespace
