/*
 * Runs MemoryTestFramework against a scripted allocator, algorithm and machine, and checks what a
 * run declares, allocates, tests, reports and gives back. A case alters the device or the scripted
 * objects, calls Run with the command's attributes, then compares the outcome with what those
 * objects recorded. A refused range gets no further than its parameters; otherwise the allocator
 * is opened, chunks are tested in turn, and memory errors logged meanwhile can still fail the run.
 * The scripted objects keep their records between runs, so a case with several runs resets what it
 * scripts or checks.
 */
#include "memory/private/memory_test_framework.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/errors.h"
#include "host/names.h"
#include "memory/private/memory_error.h"
#include "memory/private/tested_words.h"
#include "memory/support/driver_bench.h"

namespace {

using driver_bench::kMiB;
using driver_bench::Outcome;
using testing::HasSubstr;
using testing::StartsWith;

class Driver : public driver_bench::Bench {};

constexpr char kEcc[] = "Error correction code";
constexpr char kUncorrectedEcc[] = "Uncorrectable ECC error";

/// The attributes of the test's parameter of that name in its description.
XmlObject Parameter(const MemoryTestFramework& test, const std::string& name) {
    // Without a match the caller gets an empty object, whose attributes read as the given default,
    // so a missing parameter shows up as a failed comparison.
    const XmlObject description(test.GetXmlString());
    for (const XmlObject& child : description.Children())
        if (child.GetAttributeValue(xmldef::name, "") == name) return child;
    return XmlObject();
}

std::vector<std::string> Lines(const std::string& path) {
    // A file that cannot be opened gives no lines, and a final newline adds no empty line to the
    // count.
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

TEST_F(Driver, DeclaresTheRangeAndCoverageFromTheDevice) {
    // The defaults keep the device's wording, while the limits are in bytes: 1M is 1048576 and 4G
    // is 4294967296. Both addresses share these limits.
    device.mStartAddress = "1M";
    device.mEndAddress = "4G";
    MakeTest().SetParameters();
    const struct {
        const char* name;
        const char* defaultValue;
        const char* min;
        const char* max;
    } cases[] = {
        {"startAddress", "1M", "1048576", "4294967296"},
        {"endAddress", "4G", "1048576", "4294967296"},
        {"PctTestCoverage", "100", "1", "100"},
    };
    for (const auto& each : cases) {
        const XmlObject parameter = Parameter(*test, each.name);
        EXPECT_EQ(parameter.GetAttributeValue(xmldef::defaultValue, ""), each.defaultValue) << each.name;
        EXPECT_EQ(parameter.GetAttributeValue(xmldef::min, ""), each.min) << each.name;
        EXPECT_EQ(parameter.GetAttributeValue(xmldef::max, ""), each.max) << each.name;
    }
}

// Four caches a chunk by default, one at least, and a gigabyte at most, however large the cache:
// the default is then still a value that a run accepts.
TEST_F(Driver, DerivesTheChunkSizeFromTheCacheWithinAGigabyte) {
    // Four times 4096 is 16 KiB, so the default is raised to 1M; four times 8 MiB is 32M. Four
    // times 508 MiB is 2032 MiB, cut to 1024M. With 3 GiB the product, 12 GiB, does not fit 32
    // bits and would wrap to 0 there; the minimum is cut to 1 GiB as well.
    const struct {
        uint32_t cache;
        const char* defaultValue;
        const char* min;
        size_t opened;
    } cases[] = {
        {0, "1M", "1", kMiB},
        {4096, "1M", "4096", kMiB},
        {8 << 20, "32M", "8388608", 32 * kMiB},
        {508u << 20, "1024M", "532676608", 1024 * kMiB},
        {3u << 30, "1024M", "1073741824", 1024 * kMiB},
    };
    for (const auto& each : cases) {
        device.mMaxCacheSize = each.cache;
        allocator = {};
        // No attributes are given, so the run uses the declared default; openChunkSize shows how
        // it was read.
        const Outcome outcome = Run("");
        const XmlObject chunkSize = Parameter(*test, "chunkSize");
        EXPECT_EQ(chunkSize.GetAttributeValue(xmldef::defaultValue, ""), each.defaultValue) << each.cache;
        EXPECT_EQ(chunkSize.GetAttributeValue(xmldef::min, ""), each.min) << each.cache;
        EXPECT_EQ(chunkSize.GetAttributeValue(xmldef::max, ""), "1073741824") << each.cache;
        EXPECT_EQ(outcome.State(), xmldef::passed) << each.cache << outcome.ErrorText();
        EXPECT_EQ(allocator.openChunkSize, each.opened) << each.cache;
    }
}

TEST_F(Driver, RefusesADeviceOfAnotherKind) {
    // Made outside MakeTest and attached to no memory device here, so there is no range to
    // declare; SetParameters must throw and not go on.
    MemoryTestFramework orphan;
    EXPECT_THROW(orphan.SetParameters(), KelError);
}

TEST_F(Driver, CoverageScalesTheEndAddressItself) {
    device.mEndAddress = "4G";
    // Half of the end address 4G is 2G, and the start stays at 1G. Half of the range between them
    // would have ended at 2.5G instead.
    const Outcome outcome = Run("startAddress='1G' endAddress='4G' PctTestCoverage='50' chunkSize='256M'");
    EXPECT_EQ(outcome.State(), xmldef::passed) << outcome.ErrorText();
    EXPECT_EQ(allocator.openStart, 1024 * kMiB);
    EXPECT_EQ(allocator.openEnd, 2048 * kMiB);
}

TEST_F(Driver, TestsTheRangeChunkByChunkWithTheRestInTheLast) {
    // From 1M to 11M are 10 MiB, or 10485760 bytes: two chunks of 4 MiB and a last one of 2 MiB.
    // The allocator's record holds address and size, the algorithm's the sizes it was handed.
    const Outcome outcome = Run("startAddress='1M' endAddress='11M' chunkSize='4M'");
    EXPECT_EQ(outcome.State(), xmldef::passed) << outcome.ErrorText();
    EXPECT_EQ(allocator.chunks, (std::vector<std::pair<uint64_t, size_t>>{
                                    {1 * kMiB, 4 * kMiB}, {5 * kMiB, 4 * kMiB}, {9 * kMiB, 2 * kMiB}}));
    EXPECT_EQ(algorithm.sizes, (std::vector<size_t>{4 * kMiB, 4 * kMiB, 2 * kMiB}));
    EXPECT_EQ(outcome.Output(), "Tested 10485760 of 10485760 bytes");
}

// Progress goes out at every second chunk here, and tells the share of the range that is done.
TEST_F(Driver, ProgressTellsTheShareOfTheRangeDone) {
    // Eight chunks report after the 2nd, 4th, 6th and 8th, so 100 comes twice with the closing
    // one. Five chunks report after the 2nd and 4th, at 40 and 80. In the last case 8 of 9 MiB are
    // done after two chunks: 88.9 is cut to 88.
    const struct {
        const char* range;
        std::vector<int> progress;  // with the run's opening 0 and closing 100
    } cases[] = {
        {"endAddress='8M' chunkSize='1M'", {0, 25, 50, 75, 100, 100}},
        {"endAddress='10M' chunkSize='2M'", {0, 40, 80, 100}},
        {"endAddress='9M' chunkSize='4M'", {0, 88, 100}},
    };
    for (const auto& each : cases) {
        allocator = {};
        progress().clear();
        EXPECT_EQ(Run(each.range).State(), xmldef::passed);
        EXPECT_EQ(progress(), each.progress) << each.range;
    }
}

TEST_F(Driver, SeesACancellationAtTheNextProgressPoint) {
    algorithm.onChunk = [&](size_t number, std::byte*, size_t) {
        // Chunks are numbered from 0, so this is the third. The next progress point follows the
        // fourth, which is why four chunks are tested before the run stops.
        if (number == 2) test->Cancel();
    };
    const Outcome outcome = Run("endAddress='8M' chunkSize='1M'");
    EXPECT_EQ(outcome.State(), xmldef::canceled);
    EXPECT_EQ(outcome.ErrorTitle(), "");
    EXPECT_EQ(algorithm.sizes.size(), 4u);
    EXPECT_EQ(allocator.held, 0);
    EXPECT_EQ(allocator.closes, 1);
    // The threshold is set to 1 for the run and put back to 7, even though the run was cut short.
    EXPECT_EQ(machine.thresholdWrites, (std::vector<unsigned int>{1, 7}));
}

TEST_F(Driver, CompareMismatchNamesTheDimmAndIsLoggedInDetail) {
    // Record ranges are in kilobytes: 4 * kMiB of them are 4 GiB. The failing address is 5 GiB and
    // 16 bytes and so lies in DIMM 2, although the run covers 1M to 8M: the machine, not the
    // chunk, supplies the physical address.
    AddRecord("Bank 0", "DIMM 1", 0, 4 * kMiB);
    AddRecord("Bank 1", "DIMM 2", 4 * kMiB, 8 * kMiB);
    machine.physical = 0x140000010;
    algorithm.onChunk = [](size_t number, std::byte* chunk, size_t) {
        if (number == 2)
            throw MemoryError(chunk + 16, 0x1234, 0x1236, "error from Scripted Algorithm\n", kCompareMismatch);
    };
    const Outcome outcome = Run("startAddress='1M' endAddress='8M' chunkSize='1M'");

    EXPECT_EQ(outcome.State(), xmldef::failed);
    EXPECT_EQ(outcome.ErrorTitle(), "Memory compare mismatch");
    EXPECT_THAT(outcome.ErrorText(),
                HasSubstr("Bank 1 - DIMM 2, Failed address 0x140000010, Expected 0x1234, Actual 0x1236,Seed: 0"));
    EXPECT_EQ(allocator.held, 0);
    EXPECT_EQ(allocator.closes, 1);
    EXPECT_EQ(machine.thresholdWrites, (std::vector<unsigned int>{1, 7}));

    const std::vector<std::string> log = Lines(dbgfilename);
    // The first four lines are the entry that the MemoryError wrote when it was built; the other
    // four are added by the run for the same failure.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0], "-------------------------------");
    EXPECT_EQ(log[1], "error from Scripted Algorithm");
    EXPECT_EQ(log[2], "");
    EXPECT_EQ(log[3], "-------------------------------");
    EXPECT_EQ(log[4], " allocator msg: ");
    EXPECT_EQ(log[5], " ");
    EXPECT_EQ(log[6], " startAddr = 0x100000, endAddr(modified from allocator) = 0x800000, chunkSize = 0x00100000");
    // Chunk number 2 is the third, hence loop 3, at 1 MiB plus two chunks: 0x300000. The pointer
    // can differ from run to run, so just the text around it is compared.
    EXPECT_THAT(log[7], StartsWith(" loop 3: pretend address(from allocator) = 0x"));
    EXPECT_THAT(log[7], HasSubstr(", phyAddr = 0x300000, readSize = 1048576"));
}

// Lowering the end to what the system can spare is intended; losing what was prepared, or getting
// nothing at all, is not a pass, and says how much was tested.
TEST_F(Driver, FailsARangeThatWasNotTestedToItsEnd) {
    // refuseFrom is the index of the first chunk refused, so 3 leaves three chunks, 3145728 bytes,
    // tested; SIZE_MAX refuses none. lowerEndTo is the end that the allocator settles for. The
    // total stays at the requested 8388608 bytes, even in the run that passes with 4 MiB.
    const struct {
        size_t refuseFrom;
        std::optional<uint64_t> lowerEndTo;
        const char* state;
        const char* text;
    } cases[] = {
        {0, std::nullopt, xmldef::failed, "Tested 0 of 8388608 bytes"},
        {3, std::nullopt, xmldef::failed, "Tested 3145728 of 8388608 bytes"},
        {2, 4 * kMiB, xmldef::failed, "Tested 2097152 of 8388608 bytes"},
        {SIZE_MAX, 0, xmldef::failed, "Tested 0 of 8388608 bytes"},
        {SIZE_MAX, 4 * kMiB, xmldef::passed, "Tested 4194304 of 8388608 bytes (the free memory less 512 MiB)"},
    };
    for (const auto& each : cases) {
        allocator = {};
        allocator.refuseFrom = each.refuseFrom;
        allocator.lowerEndTo = each.lowerEndTo;
        const Outcome outcome = Run("endAddress='8M' chunkSize='1M'");
        EXPECT_EQ(outcome.State(), each.state) << each.text;
        if (outcome.State() == xmldef::failed) {
            EXPECT_EQ(outcome.ErrorTitle(), "Memory allocation") << each.text;
            EXPECT_THAT(outcome.ErrorText(), HasSubstr(each.text));
        } else {
            EXPECT_EQ(outcome.Output(), each.text);
        }
        EXPECT_EQ(allocator.closes, 1) << each.text;
    }
}

// The algorithms test whole words: a range without one would test nothing, and is as empty.
TEST_F(Driver, RefusesARangeWithoutAWholeWordBeforeAllocating) {
    // A word is 8 bytes. A quarter of 8M is 2M, below the start at 3M; 1 percent of 799 is 7.99,
    // cut to 7. An end of 8, or a start 8 bytes below the end, leaves one word and is accepted.
    const struct {
        const char* range;
        bool refused;
    } cases[] = {
        {"startAddress='2M' endAddress='2M'", true},
        {"startAddress='4M' endAddress='2M'", true},
        {"startAddress='3M' endAddress='8M' PctTestCoverage='25'", true},
        {"endAddress='7'", true},
        {"endAddress='1'", true},
        {"startAddress='8M-3' endAddress='8M'", true},
        {"endAddress='799' PctTestCoverage='1'", true},
        {"endAddress='8'", false},
        {"startAddress='8M-8' endAddress='8M'", false},
    };
    for (const auto& each : cases) {
        allocator = {};
        machine.thresholdWrites.clear();
        const Outcome outcome = Run(each.range);
        if (each.refused) {
            EXPECT_EQ(outcome.ErrorTitle(), "Invalid parameters") << each.range;
            EXPECT_EQ(allocator.opens, 0) << each.range;
            // The refusal comes before the machine is changed, so there is no threshold to
            // restore.
            EXPECT_TRUE(machine.thresholdWrites.empty()) << each.range;
        } else {
            EXPECT_EQ(outcome.State(), xmldef::passed) << each.range << outcome.ErrorText();
            EXPECT_EQ(outcome.Output(), "Tested 8 of 8 bytes") << each.range;
        }
    }
}

// Only what the firmware counted during the run fails it, and its board and DIMM win; the
// controller's log is asked only when the counts hold nothing, or name a DIMM whose own error
// log shows nothing.
TEST_F(Driver, FailsOnAnEccErrorLoggedDuringTheRun) {
    using Counts = std::vector<MemoryErrorCount>;
    // The fields are board, DIMM, corrected and uncorrected count. The entry for DIMM 99 is the
    // board's own count, so a real DIMM whose count rose is reported in preference to it.
    const Counts once{{1, 3, 1, 0}, {1, 99, 1, 0}};
    // In the reset case the count falls from 9 to 1: a count lower than before must have started
    // anew, so what it holds is taken as this run's. An uncorrected error is reported ahead of a
    // corrected one on another DIMM.
    const struct {
        const char* name;
        Counts before, during;  // the firmware's counts as the run starts, and once it has begun
        bool cleanSpdLog;
        std::optional<uint32_t> controllerAddress;
        const char* title;  // null: the run passes
        const char* expected;
    } cases[] = {
        {"nothing logged", {}, {}, false, std::nullopt, nullptr, nullptr},
        {"firmware", {}, once, false, std::nullopt, kEcc, "Board 1 - DIMM 3"},
        {"firmware, a DIMM without a record", {}, {{5, 7, 2, 0}}, false, std::nullopt, kEcc, "Board 5 - DIMM 7"},
        // Counted before the run, however long ago: the ECC test's to report, not this run's.
        {"firmware, before the run", once, once, false, std::nullopt, nullptr, nullptr},
        {"firmware, before and again during the run",
         once,
         {{1, 3, 2, 0}, {1, 99, 2, 0}},
         false,
         std::nullopt,
         kEcc,
         "Board 1 - DIMM 3"},
        {"firmware, only the board's count rose",
         once,
         {{1, 3, 1, 0}, {1, 99, 2, 0}},
         false,
         std::nullopt,
         kEcc,
         "Board 1 - DIMM 99"},
        {"firmware, counts reset and counted anew",
         {{1, 3, 9, 0}},
         {{1, 3, 1, 0}},
         false,
         std::nullopt,
         kEcc,
         "Board 1 - DIMM 3"},
        {"firmware, uncorrected",
         {},
         {{1, 3, 1, 0}, {1, 4, 0, 1}},
         false,
         std::nullopt,
         kUncorrectedEcc,
         "Board 1 - DIMM 4"},
        {"controller", {}, {}, false, 0x00801000, kEcc, "Board 2 - DIMM 4"},
        {"controller, no record holds it", {}, {}, false, 0x40000000, kEcc, "Board 0 - DIMM 99"},
        {"both", {}, once, false, 0x00801000, kEcc, "Board 1 - DIMM 3"},
        {"firmware's DIMM log clean", {}, once, true, 0x00801000, kEcc, "Board 2 - DIMM 4"},
        {"firmware's DIMM log clean, controller silent", {}, once, true, std::nullopt, nullptr, nullptr},
    };
    // The controller's address 0x00801000 is 4 KiB above 8 MiB and falls within this record, which
    // gives Board 2 - DIMM 4. 0x40000000, at 1 GiB, falls outside it.
    MemDevice& record = AddRecord("Bank 2", "DIMM 4", uint64_t{8} * 1024, uint64_t{16} * 1024);  // 8 MiB to 16 MiB
    record.bankNumber = 2;
    record.moduleNumber = 4;
    for (const auto& each : cases) {
        machine.errorCounts = each.before;
        // The counts change in the wait, after the run has read its starting counts; changed
        // earlier, they would pass for old errors.
        machine.onSleep = [&] { machine.errorCounts = each.during; };  // the settling wait, in the run
        machine.spd.clear();
        // The bytes are keyed to board 1, DIMM 3, the DIMM that the firmware's counts name, so its
        // count alone no longer fails the run and the controller is asked.
        if (each.cleanSpdLog) {
            // A DDR2 error log: its signature, and both status bytes clear.
            for (const auto& [offset, value] : {std::pair{142, 0x24}, {143, 0x0E}, {144, 0x11}, {177, 0}, {178, 0}})
                machine.spd[{1, 3, offset}] = static_cast<uint8_t>(value);
        }
        // Forgetting comes first, so that an address logged for an earlier case does not answer
        // for this one.
        machine.ForgetEccLog();
        if (each.controllerAddress) machine.LogEccErrorAt(*each.controllerAddress);
        const Outcome outcome = Run("endAddress='2M' chunkSize='1M'");
        if (each.title == nullptr) {
            EXPECT_EQ(outcome.State(), xmldef::passed) << each.name;
        } else {
            EXPECT_EQ(outcome.ErrorTitle(), each.title) << each.name;
            EXPECT_THAT(outcome.ErrorText(), HasSubstr(each.expected)) << each.name;
        }
    }
}

// The read test compares nothing: where neither the counts at both ends of the run nor a known
// controller could be read, it has judged nothing. The other pattern tests judge by what they
// compared.
TEST_F(Driver, ReadTestFailsWhereNoMemoryErrorCouldBeSeen) {
    const struct {
        const char* name;
        bool countsAtStart, countsAtEnd, controller;
        const char* readTest;  // its error title; empty: passed
    } cases[] = {
        {"counts", true, true, false, ""},
        {"a known controller", false, false, true, ""},
        {"nothing", false, false, false, "No ECC error source could be read"},
        {"counts gone during the run", true, false, false, "No ECC error source could be read"},
        {"counts that came during the run", false, true, false, "No ECC error source could be read"},
    };
    const auto counts = [](bool kept) {
        // An engaged but empty vector means that the counts were read and hold no error; nullopt
        // means that they could not be read.
        return kept ? std::optional<std::vector<MemoryErrorCount>>(std::in_place) : std::nullopt;
    };
    for (const auto& each : cases) {
        // Each case runs twice: as the read test, and with an algorithm that compares, for which
        // missing sources make no difference.
        for (const bool compares : {false, true}) {
            algorithm = {};
            algorithm.comparesData = compares;
            machine.errorCounts = counts(each.countsAtStart);
            machine.onSleep = [&] { machine.errorCounts = counts(each.countsAtEnd); };
            machine.ForgetEccLog();
            if (each.controller) machine.InstallHostBridge();
            const Outcome outcome = Run("endAddress='2M' chunkSize='1M'");
            EXPECT_EQ(outcome.ErrorTitle(), compares ? "" : each.readTest)
                << each.name << (compares ? ", compared" : "");
        }
    }
}

// Tried again as a host asks by default: an error that is not the memory's is retried, and a pass
// after it shows what the first try met; an ECC error is not retried away.
TEST_F(Driver, RetriesAnErrorThatIsNotTheMemorysAndNoteItInTheOutput) {
    MakeTest();
    // The number does not start again at 0 for a retry, so the error is thrown once and the second
    // try passes.
    algorithm.onChunk = [](size_t number, std::byte*, size_t) {
        if (number == 0) throw KelError("Bus timeout", "The chunk could not be reached", "");
    };
    XmlObject command("<runTest endAddress='2M' chunkSize='1M'/>");
    const Outcome outcome(test->Run(command));
    EXPECT_EQ(outcome.State(), xmldef::passed);
    EXPECT_EQ(outcome.Output(), "Try 1: Bus timeout, The chunk could not be reached\nTested 2097152 of 2097152 bytes");
}

TEST_F(Driver, FailsOnAnEccErrorOfTheFirstTryThatTheRetryWouldNotSee) {
    MakeTest();
    machine.LogEccErrorAt(0x00801000);
    // Two chunks make up the first try, so number 2 would be the first chunk of a retry. The hook
    // would clear the controller's log there and hide the error; the count of two chunks shows
    // that no retry took place.
    algorithm.onChunk = [&](size_t number, std::byte*, size_t) {
        if (number == 2) machine.ForgetEccLog();
    };
    XmlObject command("<runTest endAddress='2M' chunkSize='1M'/>");
    const Outcome outcome(test->Run(command));
    EXPECT_EQ(outcome.ErrorTitle(), "Error correction code");
    EXPECT_EQ(algorithm.sizes.size(), 2u) << "tried again";
}

TEST_F(Driver, ReportsAnEccErrorBeforeTheMemoryThatWasNotTested) {
    // No chunk is handed out, so the run has two reasons to fail at once, and the title must show
    // the ECC error.
    allocator.refuseFrom = 0;
    machine.onSleep = [&] { machine.errorCounts = {{{1, 3, 1, 0}}}; };  // the settling wait, in the run
    EXPECT_EQ(Run("endAddress='2M' chunkSize='1M'").ErrorTitle(), "Error correction code");
}

// However the run ends, every chunk is given back, the allocator closed and the threshold
// restored.
TEST_F(Driver, GivesEverythingBackOnEveryWayOut) {
    // The hooks that throw use a MemoryError, a KelError and a standard exception, so the cleanup
    // must not depend on the type thrown.
    const struct {
        const char* name;
        std::function<void(size_t, std::byte*, size_t)> onChunk;
        const char* state;
    } cases[] = {
        {"pass", nullptr, xmldef::passed},
        {"compare mismatch",
         [](size_t, std::byte* chunk, size_t) { throw MemoryError(chunk, 0, 1, "error\n", kCompareMismatch); },
         xmldef::failed},
        {"host error", [](size_t, std::byte*, size_t) { throw KelError("Driver fault", "", ""); }, xmldef::failed},
        {"other exception", [](size_t, std::byte*, size_t) { throw std::runtime_error("bad_alloc"); }, xmldef::failed},
    };
    for (const auto& each : cases) {
        allocator = {};
        algorithm = {};
        algorithm.onChunk = each.onChunk;
        machine.thresholdWrites.clear();
        EXPECT_EQ(Run("endAddress='4M' chunkSize='1M'").State(), each.state) << each.name;
        EXPECT_EQ(allocator.opens, 1) << each.name;
        EXPECT_EQ(allocator.closes, 1) << each.name;
        EXPECT_EQ(allocator.held, 0) << each.name;
        EXPECT_EQ(machine.thresholdWrites, (std::vector<unsigned int>{1, 7})) << each.name;
    }
}

TEST_F(Driver, LeavesAThresholdThatCannotBeReadAlone) {
    // With no old value to put back, the run must not write the threshold at all; it still tests
    // the memory and passes.
    machine.threshold.reset();
    EXPECT_EQ(Run("endAddress='2M' chunkSize='1M'").State(), xmldef::passed);
    EXPECT_TRUE(machine.thresholdWrites.empty());
}

// A copy tests with objects of its own: destroying the original leaves it whole.
TEST_F(Driver, CopyOwnsAnAllocatorAndAnAlgorithmOfItsOwn) {
    MakeTest();
    std::unique_ptr<MemoryTestFramework> original = std::move(test);
    test.reset(static_cast<MemoryTestFramework*>(original->CreateCopy()));
    // The original is destroyed before the run, so a copy that shared its allocator or algorithm
    // would work on freed objects.
    original.reset();
    EXPECT_EQ(Run("endAddress='2M' chunkSize='1M'").State(), xmldef::passed);
    EXPECT_EQ(allocator.opens, 1);
    EXPECT_EQ(algorithm.sizes.size(), 2u);
}

TEST_F(Driver, OnlyTheRandomAddressTestIsNotQuick) {
    // Of the two attributes checked, quick is the one that varies; complete is 1 for all three
    // tests.
    for (const auto& [name, quick] : {std::pair{"addressTest", "1"}, {"randomAddressTest", "0"}, {"walkTest", "1"}}) {
        const XmlObject description(MakeTest(name).GetXmlString());
        EXPECT_EQ(description.GetAttributeValue(xmldef::quick, ""), quick) << name;
        EXPECT_EQ(description.GetAttributeValue(xmldef::complete, ""), "1") << name;
    }
}

}  // namespace
