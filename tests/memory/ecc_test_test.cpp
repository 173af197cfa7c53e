/*
 * Runs EccTest against simulated sources of logged memory errors and checks which source and which
 * DIMM it reports. The firmware's counts come first, then the log in the host bridge, and last the
 * system event log, which needs a management controller. A DIMM's own SPD error log can overrule
 * corrected errors that the firmware counted, and the search then goes on. Tests set the sources
 * on the shared machine before each run. Reading the host bridge's log also clears it, so what one
 * run leaves behind matters to the next.
 */
#include "memory/ecc_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/support/logged_error_bench.h"

namespace {

using logged_error_bench::Event;
using logged_error_bench::kMemorySensor;
using logged_error_bench::kTemperatureSensor;
using logged_error_bench::Outcome;
using testing::HasSubstr;

constexpr uint64_t kGiB = uint64_t{1024} * 1024;  // in kilobytes, the records' unit
// A byte address, unlike the records' kilobytes: 0x60000000 / 1024 is 1572864, which lies between
// kGiB and 2 * kGiB.
constexpr uint32_t kInSecondDimm = 0x60000000;    // 1.5 GiB: board 1, DIMM 2

constexpr char kEcc[] = "Error correction code";
constexpr char kUncorrectedEcc[] = "Uncorrectable ECC error";
constexpr char kCorrectable[] = "Correctable ECC Events occurred in SEL log";
constexpr char kUncorrectable[] = "Uncorrectable ECC Events occurred in SEL log";
constexpr char kLimitReached[] = "Correctable ECC Events logging limit reached in SEL log";

class EccTestRun : public logged_error_bench::Bench {
protected:
    EccTestRun() {
        // The two modules adjoin without a gap, the first from 0 to 1 GiB and the second from 1 to
        // 2 GiB, so an error address below 2 GiB belongs to exactly one of them.
        AddRecord(1, 1, 0, kGiB);
        AddRecord(1, 2, kGiB, 2 * kGiB);
        device.AddTest(new EccTest(&device));
    }
};

TEST_F(EccTestRun, TheFirmwareAndThenTheChipsetNameTheDimm) {
    using Counts = std::vector<MemoryErrorCount>;
    // DIMM 99 stands for the board itself. With 1 on DIMM 1 and 3 on the board, 3 - 1 = 2 errors
    // remain the board's own, so it is named when DIMM 1's log contradicts its share. With 1, 3
    // and 4, nothing remains for the board and DIMM 2 is named.
    const struct {
        const char* what;
        Counts firmware;    // the firmware's counts, board, DIMM, corrected and uncorrected
        bool contradicted;  // board 1, DIMM 1's SPD error log exists and records nothing
        bool chipset;       // the host bridge logged an error in board 1, DIMM 2
        const char* title;  // nullptr: passed
        const char* location;
    } cases[] = {
        {"nothing", {}, false, false, nullptr, nullptr},
        {"nothing counted", {{1, 1, 0, 0}, {1, 99, 0, 0}}, false, false, nullptr, nullptr},
        {"the firmware", {{1, 1, 1, 0}}, false, false, kEcc, "Board: 1, DIMM: 1"},
        {"the firmware before the chipset", {{1, 1, 1, 0}}, false, true, kEcc, "Board: 1, DIMM: 1"},
        {"the chipset", {}, false, true, kEcc, "Board: 1, DIMM: 2"},
        {"the chipset when the DIMM contradicts the firmware", {{1, 1, 1, 0}}, true, true, kEcc, "Board: 1, DIMM: 2"},
        {"nothing when the DIMM contradicts the firmware", {{1, 1, 1, 0}}, true, false, nullptr, nullptr},
        // The board's count holds its modules' again: only what it holds beyond theirs is its own.
        {"nothing when the DIMM contradicts all that its board counted",
         {{1, 1, 2, 0}, {1, 99, 2, 0}},
         true,
         false,
         nullptr,
         nullptr},
        {"another module when the DIMM contradicts the first",
         {{1, 1, 1, 0}, {1, 2, 3, 0}, {1, 99, 4, 0}},
         true,
         false,
         kEcc,
         "Board: 1, DIMM: 2"},
        {"the board when the DIMM contradicts its share",
         {{1, 1, 1, 0}, {1, 99, 3, 0}},
         true,
         false,
         kEcc,
         "Board: 1, DIMM: 99"},
        // An uncorrected error outweighs a corrected one counted before it, and no log sets it aside.
        {"an uncorrected error", {{1, 1, 4, 0}, {1, 2, 0, 1}}, false, true, kUncorrectedEcc, "Board: 1, DIMM: 2"},
        {"an uncorrected error that the DIMM's log does not hold",
         {{1, 1, 0, 2}},
         true,
         false,
         kUncorrectedEcc,
         "Board: 1, DIMM: 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Even an empty list counts as a source that could be read, which is why the rows without
        // any error can pass.
        machine.errorCounts = c.firmware;
        // The previous row's SPD log would otherwise contradict this row's counts.
        machine.spd.clear();
        if (c.contradicted) machine.SetSpdErrorLog(1, 1, 0x00, 0xFF);
        // A row that ended with the firmware's report leaves the chipset's error unread in the
        // controller, and it must not reach the next row.
        machine.ForgetEccLog();
        if (c.chipset) machine.LogEccErrorAt(kInSecondDimm);

        const Outcome outcome = Run("eccTest");
        EXPECT_EQ(outcome.state, c.title != nullptr ? "failed" : "passed");
        EXPECT_EQ(outcome.errorTitle, c.title != nullptr ? c.title : "");
        if (c.location != nullptr) {
            EXPECT_THAT(outcome.errorDescription, HasSubstr(c.location));
        }
        // Only the decoder clears the controller's log: after the firmware's report it is not read.
        if (c.chipset) {
            // The error is still logged exactly where the firmware's count was accepted, and gone
            // where the test had to go on to the chipset.
            EXPECT_EQ(machine.EccErrorLogged(), !c.firmware.empty() && !c.contradicted);
        }
    }
}

// Finding no error says something only where an error could have been found.
TEST_F(EccTestRun, FailsWhereNoSourceOfLoggedErrorsCouldBeRead) {
    // Each source is offered alone and holds no error, so a pass shows that this one source is
    // enough.
    const struct {
        const char* what;
        bool firmwareCounts, hostBridge, managementController;
        const char* state;
    } cases[] = {
        {"none", false, false, false, "failed"},
        {"the firmware's counts", true, false, false, "passed"},
        {"a memory controller that the decoder knows", false, true, false, "passed"},
        {"a system event log", false, false, true, "passed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        machine.errorCounts.reset();
        // Creates an empty list of counts: the firmware answers but has nothing to report. After
        // the reset alone it gives no answer at all.
        if (c.firmwareCounts) machine.errorCounts.emplace();
        machine.ForgetEccLog();
        if (c.hostBridge) machine.InstallHostBridge();
        machine.ipmi = c.managementController;
        const Outcome outcome = Run("eccTest");
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.errorTitle, std::string(c.state) == "failed" ? "No ECC error source could be read" : "");
    }
}

// The decoder clears the controller's log as it reads it, so a retry would find it clean.
TEST_F(EccTestRun, AnErrorThatTheFirstTryReadIsNotRetriedAway) {
    machine.LogEccErrorAt(kInSecondDimm);
    const Outcome outcome = Run("eccTest", "");  // with the one retry a host gets by default
    // A passing retry would hide the error, because the second try finds the log already cleared.
    EXPECT_EQ(outcome.state, "failed");
    EXPECT_EQ(outcome.errorTitle, kEcc);
    EXPECT_THAT(outcome.errorDescription, HasSubstr("Board: 1, DIMM: 2"));
}

TEST_F(EccTestRun, TheEventLogReportsItsFirstEccEvent) {
    // For the memory sensor only the events 0, 1 and 5 are reported; 2, 3 and 4 are passed over,
    // as is event 0 of another sensor. In the last row event 3 is skipped and event 1 is the first
    // that counts, so the later 0 and 5 do not change the title.
    const struct {
        const char* what;
        std::vector<Event> events;
        const char* title;  // nullptr: passed
    } cases[] = {
        {"no events", {}, nullptr},
        {"memory events other than ECC errors, and other sensors",
         {{kMemorySensor, 2}, {kMemorySensor, 3}, {kMemorySensor, 4}, {kTemperatureSensor, 0}, {0x1C, 0}},
         nullptr},
        {"a correctable error", {{kMemorySensor, 0}}, kCorrectable},
        {"an uncorrectable error", {{kMemorySensor, 1}}, kUncorrectable},
        {"the logging limit", {{kMemorySensor, 5}}, kLimitReached},
        {"several", {{kMemorySensor, 3}, {kMemorySensor, 1}, {kMemorySensor, 0}, {kMemorySensor, 5}}, kUncorrectable},
    };
    machine.ipmi = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        machine.events = c.events;
        const Outcome outcome = Run("eccTest");
        EXPECT_EQ(outcome.state, c.title != nullptr ? "failed" : "passed");
        EXPECT_EQ(outcome.errorTitle, c.title != nullptr ? c.title : "");
    }
}

TEST_F(EccTestRun, TheEventLogIsAskedLastAndOnlyWithAManagementController) {
    machine.events = {{kMemorySensor, 0}};
    EXPECT_EQ(Run("eccTest").state, "passed");  // no controller: the log is not read

    machine.ipmi = true;
    machine.errorCounts = {{{1, 1, 1, 0}}};
    // The event log holds a correctable error too, but the firmware's report ends the search
    // before it is read.
    EXPECT_EQ(Run("eccTest").errorTitle, kEcc);
    machine.SetSpdErrorLog(1, 1, 0x00, 0x00);  // the DIMM contradicts the firmware
    // With the firmware's count set aside and nothing in the chipset, the same event now decides
    // the result.
    EXPECT_EQ(Run("eccTest").errorTitle, kCorrectable);
}

TEST_F(EccTestRun, AnEventLogThatCannotBeReadToItsEndIsAnError) {
    machine.ipmi = true;
    // The first record is no ECC event and the second is one, but the controller stops answering
    // before the second. The run can neither report that event nor claim that there was none.
    machine.events = {{kMemorySensor, 2}, {kMemorySensor, 0}};
    machine.controllerAnswersLeft = 2;  // the log's size and its first record
    const Outcome outcome = Run("eccTest");
    EXPECT_EQ(outcome.state, "failed");
    EXPECT_EQ(outcome.errorTitle, "System Event Log Not Readable");
}

TEST_F(EccTestRun, EachRunReadsTheChipsetAfresh) {
    machine.LogEccErrorAt(kInSecondDimm);
    EXPECT_EQ(Run("eccTest").errorTitle, kEcc);
    // The decoder cleared what it reported.
    EXPECT_EQ(Run("eccTest").state, "passed");
    // 1 MiB, within the first module's range, so the DIMM named must change from the one in the
    // first run.
    machine.LogEccErrorAt(0x100000);
    const Outcome again = Run("eccTest");
    EXPECT_EQ(again.errorTitle, kEcc);
    EXPECT_THAT(again.errorDescription, HasSubstr("Board: 1, DIMM: 1"));
}

TEST_F(EccTestRun, IsACompleteFieldTestThatHoldsItsDevice) {
    ::Test& test = *device.FindTest("eccTest");
    // A missing attribute reads as an empty text here, which equals neither "0" nor "1", so each
    // flag has to be written out.
    const XmlObject description(test.GetXmlString());
    EXPECT_EQ(description.GetAttributeValue(xmldef::caption, ""), "ECC test");
    EXPECT_EQ(description.GetAttributeValue(xmldef::description, ""),
              "This test reports any ECC errors that have been logged by the system.");
    for (const char* flag : {"interactive", "requiresMedia", "requiresEquipment", "requiresWindow", "quick",
                             "localOnly", "destructive", "romTest"})
        EXPECT_EQ(description.GetAttributeValue(flag, ""), "0") << flag;
    for (const char* flag : {"complete", "singleThread", "fieldtest"})
        EXPECT_EQ(description.GetAttributeValue(flag, ""), "1") << flag;
    EXPECT_TRUE(test.LocksDevice());
}

TEST_F(EccTestRun, IsStoredAsTheTestPartAlone) {
    logged_error_bench::ExpectStoredAsTheTestPartAlone<EccTest>("EccTest");
}

}  // namespace
