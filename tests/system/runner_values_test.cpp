// The values that quenlar run is given: each is read as the component reads it before the first
// test runs, a refusal says why in the component's own words, and the status keeps the verdict
// of a test that has run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "system/runner_process.h"

namespace {

using runner_process::Contains;
using runner_process::Lines;
using runner_process::Outcome;
using runner_process::RunnerLines;

const std::string kMachines = QUENLAR_MACHINES_DIR;
// Its first module has logged bit errors, so that the bit error test fails.
const std::string kFaultyServer = kMachines + "/faulty-server.xml";

class RunnerValues : public runner_process::RunnerTest {
protected:
    Outcome RunOn(const std::string& machine, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--machine", machine, "run"});
        return Run(arguments);
    }

    /// A copy of machines/server.xml whose modules are all of size 0, in the working directory.
    std::string ServerWithoutMemory() {
        std::string server = runner_process::ReadFile(kMachines + "/server.xml");
        // The SMBIOS memory device's size word in MB, 4096 in every installed module.
        for (size_t at; (at = server.find("00 10 09")) != std::string::npos;) server.replace(at, 8, "00 00 09");
        for (size_t at; (at = server.find("image=\"spd/")) != std::string::npos;)
            server.replace(at, 11, "image=\"" + kMachines + "/spd/");
        const std::string path = directory / "server-without-memory.xml";
        std::ofstream(path) << server;
        return path;
    }
};

TEST_F(RunnerValues, AValueThatALaterTestRefusesIsRefusedBeforeTheFirstTestRuns) {
    const std::string refuses = "quenlar: DimmTemperatureTest refuses VerifyDimmTempMax=";
    const struct {
        const char* value;
        std::string says;
    } cases[] = {
        {"100/0", refuses + "100/0 (Please don't divide by zero.)"},
        {"(1+2", refuses + "(1+2 (Malformed expression, Check your parenthesis.)"},
        {"4g", refuses + "4g (Parameter outside acceptable range): VerifyDimmTempMax takes from 0"},
        {"MIN", refuses + "MIN (it comes to 0): VerifyDimmTempMax takes 0 only written as 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Outcome run =
            RunOn(kFaultyServer, {"BitErrorTest", "DimmTemperatureTest", std::string("VerifyDimmTempMax=") + c.value});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(RunnerLines(run.err), std::vector<std::string>{c.says}) << run.err;
        EXPECT_FALSE(Contains(run.err, "Bit Error test: 0%")) << run.err;
    }
}

TEST_F(RunnerValues, ATestThatFailedKeepsTheStatusWhenALaterTestRefusesItsValues) {
    // A range that the values leave empty is refused only when the test starts.
    const Outcome run = RunOn(kFaultyServer, {"BitErrorTest", "addressTest", "endAddress=0"});
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(Lines(run.out)[0].rfind("BitErrorTest  failed  ", 0), 0u) << run.out;
    EXPECT_EQ(RunnerLines(run.err),
              std::vector<std::string>{"quenlar: addressTest refuses endAddress=0 (Invalid parameters: the range to "
                                       "test is empty): endAddress takes 0 to 17179869184"})
        << run.err;
}

TEST_F(RunnerValues, AMachineWithNoMemoryToTestFailsSayingSoAndBlamesNoSetting) {
    const std::string machine = ServerWithoutMemory();
    for (const std::vector<std::string>& settings :
         {std::vector<std::string>{}, {"chunkSize=64M"}, {"retries=1"}, {"startAddress=0"}}) {
        SCOPED_TRACE(settings.empty() ? "no setting" : settings.front());
        std::vector<std::string> arguments{"addressTest"};
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        const Outcome run = RunOn(machine, arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        ASSERT_FALSE(run.out.empty()) << run.err;
        EXPECT_EQ(Lines(run.out)[0].rfind("addressTest  failed  ", 0), 0u) << run.out;
        EXPECT_EQ(
            RunnerLines(run.err),
            std::vector<std::string>{
                "quenlar: addressTest had nothing to test: the memory that this machine gives it runs from 0 to 0"})
            << run.err;
    }
}

// Such a machine sets no upper limit on the end, so a range of the operator's is tested, and one
// that the operator's own values leave empty is their mistake.
TEST_F(RunnerValues, OnAMachineWithNoMemoryARangeOfTheOperatorsIsTheirs) {
    const std::string machine = ServerWithoutMemory();
    const Outcome tested = RunOn(machine, {"addressTest", "endAddress=1M"});
    EXPECT_EQ(tested.status, 0) << tested.err;
    ASSERT_FALSE(tested.out.empty()) << tested.err;
    EXPECT_EQ(Lines(tested.out)[0].rfind("addressTest  passed  ", 0), 0u) << tested.out;

    const Outcome empty = RunOn(machine, {"addressTest", "startAddress=2M", "endAddress=1M"});
    EXPECT_EQ(empty.status, 2) << empty.err;
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(
        RunnerLines(empty.err),
        std::vector<std::string>{"quenlar: addressTest refuses startAddress=2M endAddress=1M (Invalid parameters: "
                                 "the range to test is empty): startAddress takes from 0, endAddress takes from 0"})
        << empty.err;
}

// send has no plan to check against: the identification that its lines asked for says what the
// machine gives a test.
TEST_F(RunnerValues, OnAMachineWithNoMemorySendGivesTheStatusThatRunGives) {
    const std::string machine = ServerWithoutMemory();
    const struct {
        std::vector<std::pair<const char*, const char*>> settings;
        int status;
    } cases[] = {
        {{{"startAddress", "8"}}, 1},
        {{{"PctTestCoverage", "50"}}, 1},
        {{{"startAddress", "2M"}, {"endAddress", "1M"}}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> run{"addressTest"};
        std::string command = "<runTest device=\"memory0\" test=\"addressTest\" retries=\"0\"";
        for (const auto& [name, value] : c.settings) {
            run.push_back(std::string(name) + "=" + value);
            command += std::string(" ") + name + "=\"" + value + "\"";
        }
        SCOPED_TRACE(command);
        EXPECT_EQ(RunOn(machine, run).status, c.status);
        const Outcome sent = Run({"--machine", machine, "send"}, "<id/>\n" + command + "/>\n");
        EXPECT_EQ(sent.status, c.status) << sent.out;
    }
}

// The component reads the attribute's leading digits, and a sign as no number at all: -1, x and
// +1 would be one retry, 0x9 none and 5+1 five.
TEST_F(RunnerValues, RetriesAreAWholeNumberFromZeroToFive) {
    for (const char* retries : {"-1", "x", "+1", "1.9", "0x9", "5+1", " 1", "1K"}) {
        SCOPED_TRACE(retries);
        const Outcome run =
            RunOn(kMachines + "/server.xml", {"addressTest", "endAddress=1M", std::string("retries=") + retries});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> said = RunnerLines(run.err);
        ASSERT_EQ(said.size(), 1u) << run.err;
        EXPECT_EQ(said[0].rfind(std::string("quenlar: addressTest refuses retries=") + retries + " ", 0), 0u)
            << said[0];
        EXPECT_TRUE(Contains(said[0], ": retries takes 0 to 5")) << said[0];
        EXPECT_FALSE(Contains(run.err, "Address test: 0%")) << run.err;
    }
}

}  // namespace
