// quenlar run as people and scripts use it: on the frame's minimal component, whose test passes,
// fails, prompts or waits as its outcome parameter says, and on the memory component's own
// pattern tests.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "system/runner_process.h"

namespace {

using runner_process::Contains;
using runner_process::kIntoTheSettling;
using runner_process::kMinimalLibrary;
using runner_process::Lines;
using runner_process::Outcome;
using runner_process::RunnerLines;
using runner_process::Start;

/// "NAME  STATE  H:MM:SS", and "  AMOUNT" after it when one is given.
bool IsResultLine(std::string line, const std::string& name, const std::string& state, const std::string& amount = "") {
    if (!amount.empty()) {
        const std::string tail = "  " + amount;
        if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) return false;
        line.erase(line.size() - tail.size());
    }
    std::istringstream fields(line);
    std::string readName, readState, time;
    if (!(fields >> readName >> readState >> time) || !fields.eof()) return false;
    unsigned hours = 0, minutes = 0, seconds = 0;
    char colon1 = 0, colon2 = 0, rest = 0;
    const int read = std::sscanf(time.c_str(), "%u%c%2u%c%2u%c", &hours, &colon1, &minutes, &colon2, &seconds, &rest);
    return readName == name && readState == state && read == 5 && colon1 == ':' && colon2 == ':' && minutes < 60 &&
           seconds < 60 && line.find(state + "  " + time) != std::string::npos;
}

class RunCommand : public runner_process::RunnerTest {
protected:
    /// quenlar run on the minimal component.
    Outcome RunMinimal(std::vector<std::string> arguments, const std::string& input = "") {
        arguments.insert(arguments.begin(), "run");
        return Run(arguments, Start{input, std::nullopt, {kMinimalLibrary}});
    }
    /// Leaves it running, with its standard input open and empty.
    void LaunchMinimal(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "run");
        Launch(arguments, Start{"", std::nullopt, {kMinimalLibrary}, true});
    }
};

TEST_F(RunCommand, EachTestHasAResultLineAndTheStatusSaysWhetherAllPassed) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> out;  // after the result line
    } cases[] = {
        {{"minimalTest"}, 0, {}},
        {{"minimalTest", "outcome=fail"}, 1, {"  Missing Error Description"}},
        {{"minimalTest", "outcome=throw"},
         1,
         {"  Minimal failure", "  Device, The command asked for a failure, Ran on CPU "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const Outcome run = RunMinimal(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 1 + c.out.size()) << run.out;
        EXPECT_TRUE(IsResultLine(lines[0], "minimalTest", c.status == 0 ? "passed" : "failed")) << lines[0];
        for (size_t line = 0; line < c.out.size(); ++line)
            EXPECT_EQ(lines[1 + line].rfind(c.out[line], 0), 0u) << lines[1 + line];
    }

    // One test that does not pass is enough, wherever it comes.
    const Outcome mixed = RunMinimal({"minimalTest", "minimalTest", "outcome=fail"});
    EXPECT_EQ(mixed.status, 1);
    const Outcome twice = RunMinimal({"minimalTest", "minimalTest"});
    EXPECT_EQ(twice.status, 0);
    EXPECT_EQ(Lines(twice.out).size(), 2u) << twice.out;
}

// Only the Linux machine names a failing DIMM from a physical address, which the kernel hides from
// an ordinary user; a simulated machine names none for anyone.
TEST_F(RunCommand, WarnsAnOrdinaryUserOfWhatTheRunCannotDoOnItsMachine) {
    const std::vector<std::optional<uid_t>> users = runner_process::Users();
    if (users.size() < 2) GTEST_SKIP() << "the runner cannot be run as an ordinary user here";
    const struct {
        const char* machine;
        const char* warning;
    } cases[] = {
        {"", "quenlar: not run as root: the memory under test may not be locked, and no failing DIMM can be named"},
        {QUENLAR_MACHINES_DIR "/server.xml", "quenlar: not run as root: the memory under test may not be locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        const Outcome run =
            Run({"run", "minimalTest"},
                Start{"", users.back(), {kMinimalLibrary, std::string("QUENLAR_MACHINE=") + c.machine}});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> said = Lines(run.err);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.front(), c.warning) << run.err;
    }
}

TEST_F(RunCommand, ProgressIsALineAtEachTenthWhenStandardErrorIsNoTerminal) {
    const Outcome run = RunMinimal({"minimalTest"});
    std::vector<std::string> progress;
    for (const std::string& line : Lines(run.err))
        if (line.rfind("Minimal test: ", 0) == 0) progress.push_back(line);
    EXPECT_EQ(progress, (std::vector<std::string>{"Minimal test: 0%, 0:00:00", "Minimal test: 100%, 0:00:00"}))
        << run.err;
    EXPECT_FALSE(Contains(run.err, "\r")) << run.err;
}

TEST_F(RunCommand, RefusesWhatItCannotRunBeforeAnyTestRuns) {
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"noSuchTest"}, "noSuchTest"},
        // Without a test named, the pattern tests, which the minimal component does not have.
        {{}, "addressTest"},
        {{"minimalTest", "endAdress=64M"}, "endAdress"},
        {{"minimalTest", "Outcome=fail"}, "Outcome"},
        {{"minimalTest", "outcome="}, "outcome"},
        {{"minimalTest", "=fail"}, "=fail"},
        {{"minimalTest", "outcome=fail", "outcome=pass"}, "outcome"},
        // Values outside what the identification declares.
        {{"minimalTest", "retries=9"}, "minimalTest refuses retries=9: retries takes 0 to 5"},
        {{"minimalTest", "outcome=Fail"},
         "minimalTest refuses outcome=Fail: outcome takes one of pass, fail, throw, prompt, wait"},
        {{"minimalTest", "minimalTest", "outcome=fail", "retries=6"}, "minimalTest refuses retries=6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> arguments{"--xml"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome run = RunMinimal(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_FALSE(Contains(run.out, "<testResult")) << run.out;
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("quenlar: ", 0), 0u) << run.err;
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
    }
}

TEST_F(RunCommand, SendsNoRetriesUnlessTheyAreAskedFor) {
    // The component's debug output shows each runTest command as it arrives.
    const Outcome plain = RunMinimal({"minimalTest", "--debug"});
    EXPECT_TRUE(Contains(plain.err, "<runTest device=\"minimal0\" test=\"minimalTest\" retries=\"0\"/>")) << plain.err;
    const Outcome asked = RunMinimal({"minimalTest", "--debug", "retries=2"});
    EXPECT_TRUE(Contains(asked.err, "retries=\"2\"")) << asked.err;
    EXPECT_FALSE(Contains(asked.err, "retries=\"0\"")) << asked.err;
}

TEST_F(RunCommand, XmlPrintsTheRepliesAsTheyAre) {
    const Outcome run = RunMinimal({"--xml", "minimalTest", "outcome=fail"});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0].rfind("<idResult>", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("<testResult device=\"minimal0\" test=\"minimalTest\"", 0), 0u) << lines[1];
    EXPECT_TRUE(Contains(lines[1], "currentState=\"failed\"")) << lines[1];
}

TEST_F(RunCommand, PromptsAreNumberedChoicesAnsweredFromStandardInput) {
    const struct {
        const char* input;
        const char* state;
        const char* says;
    } cases[] = {
        {"1\n", "passed", "Answer 1 to 2: 1\n"},
        {"2\n", "failed", "Answer 1 to 2: 2\n"},
        // A line that names no choice is answered again, from the next line.
        {"3\nyes\n2\n", "failed", "answer with a number from 1 to 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome run = RunMinimal({"minimalTest", "outcome=prompt"}, c.input);
        ASSERT_FALSE(run.out.empty()) << run.err;
        EXPECT_TRUE(IsResultLine(Lines(run.out)[0], "minimalTest", c.state)) << run.out;
        EXPECT_TRUE(Contains(run.err, "Minimal test: Is the lamp lit?\n  1  Yes\n  2  No\n")) << run.err;
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
    }
}

TEST_F(RunCommand, APromptThatStandardInputCannotAnswerCancelsItsTestAndTheRunGoesOn) {
    // Three prompts, and input for the first only.
    const Outcome run = RunMinimal({"minimalTest", "minimalTest", "minimalTest", "outcome=prompt"}, "2\n");
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_TRUE(IsResultLine(lines[0], "minimalTest", "failed")) << run.out;
    // The minimal test would take no answer for its first button, and pass.
    EXPECT_TRUE(IsResultLine(lines[2], "minimalTest", "canceled")) << run.out;
    EXPECT_TRUE(IsResultLine(lines[3], "minimalTest", "canceled")) << run.out;
    EXPECT_TRUE(Contains(run.err, "quenlar: standard input has no answer, none given; the test is canceled"))
        << run.err;
}

TEST_F(RunCommand, ALineLongerThanAnyAnswerCancelsThatQuestionAndEveryLaterOne) {
    // A device that never ends its line: the first question reads up to the bound, and the
    // second reads no further.
    Launch({"run", "minimalTest", "minimalTest", "outcome=prompt"},
           Start{"", std::nullopt, {kMinimalLibrary}, false, runner_process::Output::file, {}, "/dev/zero"});
    const Outcome run = FinishWithin(std::chrono::seconds(10));
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    for (const std::string& line : lines) EXPECT_TRUE(IsResultLine(line, "minimalTest", "canceled")) << run.out;
    const std::string noAnswer =
        "quenlar: standard input has no answer (a line longer than 4194304 bytes), none given; the test is canceled";
    size_t said = 0;
    for (const std::string& line : Lines(run.err)) said += line == noAnswer ? 1 : 0;
    EXPECT_EQ(said, 2u) << run.err;
}

TEST_F(RunCommand, CtrlCTerminationAndHangupCancelTheRunningTestAndStartNoOther) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        LaunchMinimal({"minimalTest", "minimalTest", "outcome=wait"});
        ASSERT_TRUE(AwaitError("Minimal test: 50%"));
        Signal(signal);
        const Outcome run = Finish();
        EXPECT_EQ(run.status, 130) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 1u) << run.out;
        EXPECT_TRUE(IsResultLine(lines[0], "minimalTest", "canceled")) << run.out;
        EXPECT_TRUE(Contains(run.err, "quenlar: interrupted, canceling minimalTest")) << run.err;
    }
}

TEST_F(RunCommand, OneSignalThatReachesTheRunnerTwiceAtOnceIsOneInterrupt) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Launch({"run", "minimalTest", "outcome=wait"},
               Start{"", std::nullopt, {kMinimalLibrary}, true, runner_process::Output::file, {}, {}, true});
        ASSERT_TRUE(AwaitError("Minimal test: 50%"));
        // As timeout sends its signal to the runner, and again to the runner's process group.
        kill(running, signal);
        kill(-running, signal);
        const Outcome run = Finish();
        EXPECT_EQ(run.status, 130) << run.err;
        ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
        EXPECT_TRUE(IsResultLine(Lines(run.out)[0], "minimalTest", "canceled")) << run.out;
        EXPECT_EQ(
            RunnerLines(run.err),
            std::vector<std::string>{"quenlar: interrupted, canceling minimalTest; press Ctrl-C again to stop at once"})
            << run.err;
    }
}

TEST_F(RunCommand, AnInterruptThatTheRunnerWasStartedWithIgnoredStaysIgnored) {
    Launch({"run", "minimalTest", "outcome=wait"},
           Start{"", std::nullopt, {kMinimalLibrary}, true, runner_process::Output::file, {SIGHUP}});
    ASSERT_TRUE(AwaitError("Minimal test: 50%"));
    Signal(SIGHUP);
    // A cancellation would end the waiting test, and the runner, at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(Contains(runner_process::ReadFile(directory / "stderr"), "interrupted"));
    Signal(SIGINT);
    const Outcome run = Finish();
    EXPECT_EQ(run.status, 130) << run.err;
    ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
    EXPECT_TRUE(IsResultLine(Lines(run.out)[0], "minimalTest", "canceled")) << run.out;
}

TEST_F(RunCommand, AClosedOutputEndsTheWaitForAnAnswer) {
    Launch({"run", "minimalTest", "outcome=prompt"},
           Start{"", std::nullopt, {kMinimalLibrary}, true, runner_process::Output::pipe});
    ASSERT_TRUE(AwaitError("Answer 1 to 2: "));
    CloseOutput();
    const Outcome run = FinishWithin(std::chrono::seconds(10));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, "quenlar: standard output takes no more results, canceling minimalTest")) << run.err;
    EXPECT_TRUE(Contains(run.err, "quenlar: cannot write the results to standard output: Broken pipe")) << run.err;
}

TEST_F(RunCommand, AResultWrittenAfterTheReaderHasGoneIsAFailedWriteAndTheStateIsSaved) {
    Launch({"--state", "state.bin", "run", "minimalTest", "outcome=wait"},
           Start{"", std::nullopt, {kMinimalLibrary}, true, runner_process::Output::pipe});
    ASSERT_TRUE(AwaitError("Minimal test: 50%"));
    // The canceled result comes at once, before the watcher's next look at the output: it is
    // written into the closed pipe.
    CloseOutput();
    Signal(SIGINT);
    const Outcome run = Finish();
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_TRUE(Contains(run.err, "quenlar: cannot write the results to standard output: Broken pipe")) << run.err;
    EXPECT_TRUE(std::filesystem::exists(directory / "state.bin"));
}

TEST_F(RunCommand, CtrlCDuringAPromptGivesNoAnswerAndCancels) {
    LaunchMinimal({"minimalTest", "outcome=prompt"});
    ASSERT_TRUE(AwaitError("Answer 1 to 2: "));
    Signal(SIGINT);
    const Outcome run = Finish();
    EXPECT_EQ(run.status, 130) << run.err;
    ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
    EXPECT_TRUE(IsResultLine(Lines(run.out)[0], "minimalTest", "canceled")) << run.out;
}

/// The LED panel test on the simulated server, whose panel says on the debug output what it shows:
/// "LED panel at ports 0xC00-0xC03 shows AAAAAAAA ........ ...", an A for each lit LED.
class LedPanel : public runner_process::RunnerTest {
protected:
    static bool Flashed(const std::string& err) {
        for (const std::string& line : Lines(err)) {
            const size_t shows = line.find(" shows ");
            if (shows != std::string::npos && line.find('A', shows) != std::string::npos) return true;
        }
        return false;
    }
    const std::string mServer = QUENLAR_MACHINES_DIR "/server.xml";
};

TEST_F(LedPanel, AnOperatorWhoCannotAnswerIsShownNothingAndTheTestIsCanceled) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string input;
        bool interrupted;
        const char* canceled;
        int status;
    } cases[] = {
        {"standard input at its end", {"run", "ledPanelTest"}, "", false, "ledPanelTest  canceled  ", 1},
        {"standard input holding the commands",
         {"send"},
         "<id/>\n<runTest device=\"memory0\" test=\"ledPanelTest\"/>\n",
         false,
         "test=\"ledPanelTest\" percentComplete=\"0\" currentState=\"canceled\"",
         1},
        // The component takes a command's tag in any case, and so runs the test all the same.
        {"standard input holding the commands in capitals",
         {"send"},
         "<ID/>\n<RUNTEST device=\"memory0\" test=\"ledPanelTest\"/>\n",
         false,
         "test=\"ledPanelTest\" percentComplete=\"0\" currentState=\"canceled\"",
         1},
        {"standard input holding the commands in small letters",
         {"send"},
         "<id/>\n<runtest device=\"memory0\" test=\"ledPanelTest\"/>\n",
         false,
         "test=\"ledPanelTest\" percentComplete=\"0\" currentState=\"canceled\"",
         1},
        {"Ctrl-C at the first question", {"run", "ledPanelTest"}, "", true, "ledPanelTest  canceled  ", 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments{"--machine", mServer, "--debug"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        Launch(arguments, Start{c.input, std::nullopt, {}, c.interrupted});
        if (c.interrupted) {
            ASSERT_TRUE(AwaitError("Answer 1 to 1: "));
            Signal(SIGINT);
        }
        const Outcome run = Finish();
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(Contains(run.out, c.canceled)) << run.out;
        EXPECT_FALSE(Flashed(run.err)) << run.err;
    }
}

/// quenlar run on a component that replies to every test with the result that the case scripts.
class ScriptedResult : public runner_process::RunnerTest {
protected:
    Outcome RunScripted(const std::string& result, std::vector<std::string> settings = {}) {
        settings.insert(settings.begin(), {"run", "scriptedTest"});
        return Run(settings, Start{"",
                                   std::nullopt,
                                   {"QUENLAR_LIBRARY=" QUENLAR_LIB_DIR "/libquenlar-scripted.so",
                                    "QUENLAR_SCRIPTED_RESULT=" + result}});
    }
};

/// A result as the memory component writes one.
std::string Result(const std::string& state, const std::string& output, const std::string& error = "") {
    return "<testResult device=\"scripted0\" test=\"scriptedTest\" percentComplete=\"100\" currentState=\"" + state +
           "\" loop=\"0\" recordNum=\"0\" OperationCaption=\"\" testTime=\"0:02:01\"><output>" + output + "</output>" +
           error + "</testResult>";
}

// A DIMM temperature run that read one module of four.
const std::string kModulesOneRead =
    "DIMM = PROC 1 DIMM 1, actual temperature 31 - Bus:Address 00:30&#10;"
    "DIMM = PROC 1 DIMM 2, no I2C address known&#10;"
    "DIMM = PROC 2 DIMM 1, no temperature sensor answered&#10;"
    "DIMM = PROC 2 DIMM 2, not on a board that the driver counts&#10;";

std::string Error(const std::string& title, const std::string& description) {
    return "<error errorCode=\"frontEnd.frontEnd\" key=\"" + title + "\">Device, " + description +
           ", Ran on CPU 3</error>";
}

TEST_F(ScriptedResult, TheResultLineSaysHowMuchWasTestedAndWhatWasAskedWhereThatWasMore) {
    const struct {
        std::string result;
        const char* state;
        const char* amount;
    } cases[] = {
        {Result("passed", "Tested 1073741824 of 1073741824 bytes"), "passed", "1.0 GiB tested"},
        {Result("passed", "Tested 19485732864 of 25769803776 bytes (the free memory less 512 MiB)"), "passed",
         "18.1 GiB tested of 24.0 GiB asked (the free memory less 512 MiB)"},
        // Less, though both would round to the same.
        {Result("passed", "Tested 1073737728 of 1073741824 bytes (the free memory less 512 MiB)"), "passed",
         "1073737728 bytes tested of 1073741824 bytes asked (the free memory less 512 MiB)"},
        {Result("failed", "", Error("Memory allocation", "Tested 536870912 of 1073741824 bytes")), "failed",
         "512.0 MiB tested of 1.0 GiB asked"},
        {Result("passed", "Tested 1 of 1 bytes"), "passed", "1 byte tested"},
        // What an earlier try met is not what the last one tested; the line says which try it was.
        {Result("passed",
                "Try 1: Memory allocation, Tested 536870912 of 1073741824 bytes&#10;"
                "Tested 1073741824 of 1073741824 bytes"),
         "passed", "1.0 GiB tested  on try 2"},
        {Result("failed", "Try 1: Memory allocation, Tested 536870912 of 1073741824 bytes&#10;",
                Error("Memory compare mismatch", "Failed address: 0x1000")),
         "failed", "on try 2"},
        // A DIMM temperature run's line for each module.
        {Result("passed", kModulesOneRead), "passed", "1 of 4 modules read"},
        {Result("passed", "DIMM = PROC 1 DIMM 1, actual temperature 31 - Bus:Address 00:30&#10;"), "passed",
         "1 module read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        const Outcome run = RunScripted(c.result);
        EXPECT_EQ(run.status, std::string(c.state) == "passed" ? 0 : 1) << run.err;
        ASSERT_FALSE(run.out.empty()) << run.err;
        EXPECT_TRUE(IsResultLine(Lines(run.out)[0], "scriptedTest", c.state, c.amount)) << run.out;
    }
}

TEST_F(ScriptedResult, BelowTheResultLineStandWhatEarlierTriesMetAndTheModulesNotRead) {
    const struct {
        std::string result;
        std::vector<std::string> below;
    } cases[] = {
        {Result("passed",
                "Try 1: Memory allocation, Tested 536870912 of 1073741824 bytes&#10;"
                "Try 2: Missing Error Description&#10;Tested 1073741824 of 1073741824 bytes"),
         {"  Try 1: Memory allocation, Tested 536870912 of 1073741824 bytes", "  Try 2: Missing Error Description"}},
        {Result("passed", kModulesOneRead),
         {"  DIMM = PROC 1 DIMM 2, no I2C address known", "  DIMM = PROC 2 DIMM 1, no temperature sensor answered",
          "  DIMM = PROC 2 DIMM 2, not on a board that the driver counts"}},
        // An SPD error-count run that could not judge a module.
        {Result("passed", "Card=01, DIMM=02, SPD not read&#10;"), {"  Card=01, DIMM=02, SPD not read"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.below.front());
        const Outcome run = RunScripted(c.result);
        std::vector<std::string> lines = Lines(run.out);
        ASSERT_FALSE(lines.empty()) << run.err;
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.below) << run.out;
    }
}

TEST_F(ScriptedResult, AValueThatTheComponentRefusesIsAUsageErrorThatNamesIt) {
    // A value that the identification's limits allow, which the component refuses when the test starts.
    const std::string refused = Result(
        "failed", "",
        Error("Parameter outside acceptable range", "You entered 512M, please enter a value between 0 and 1073741824"));
    const Outcome run = RunScripted(refused, {"endAddress=512M", "retries=2"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(RunnerLines(run.err),
              std::vector<std::string>{"quenlar: scriptedTest refuses endAddress=512M (Parameter outside acceptable "
                                       "range): endAddress takes 0 to 1073741824"})
        << run.err;

    // Given no value, the operator made no mistake: the test failed.
    const Outcome unasked = RunScripted(refused);
    EXPECT_EQ(unasked.status, 1);
    ASSERT_EQ(Lines(unasked.out).size(), 3u) << unasked.out;
    EXPECT_EQ(Lines(unasked.out)[1], "  Parameter outside acceptable range");
}

/// quenlar run on the memory component and this machine's memory.
class RunOnThisMachine : public runner_process::RunnerTest {};

TEST_F(RunOnThisMachine, APatternTestPassesOnThisMachinesMemoryAndSaysHowMuchItTested) {
    const Outcome run = Run({"run", "addressTest", "endAddress=16M"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
    EXPECT_TRUE(IsResultLine(Lines(run.out)[0], "addressTest", "passed", "16.0 MiB tested")) << run.out;
    EXPECT_TRUE(Contains(run.err, "Address test: 100%")) << run.err;
}

// The read test compares nothing, and is on offer only where the machine logs memory errors: a
// server whose firmware reports them, and not a desktop whose firmware and chipset report none.
TEST_F(RunOnThisMachine, WithoutATestNamedRunsThePatternTestsOnOffer) {
    const struct {
        const char* machine;
        std::vector<std::string> tests;
    } cases[] = {
        {"server.xml", {"addressTest", "randomAddressTest", "readTest", "marchTest", "noiseTest", "walkTest"}},
        {"spd-over-i2c.xml", {"addressTest", "randomAddressTest", "marchTest", "noiseTest", "walkTest"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        const Outcome run =
            Run({"--machine", std::string(QUENLAR_MACHINES_DIR "/") + c.machine, "run", "endAddress=4M"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), c.tests.size()) << run.out;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(IsResultLine(lines[i], c.tests[i], "passed", "4.0 MiB tested")) << lines[i];
    }
}

TEST_F(RunOnThisMachine, AValueThatTheTestsDoNotTakeIsAUsageErrorAndNoTestRuns) {
    const struct {
        std::vector<std::string> settings;
        const char* says;
        // Whether the runner refuses it from the identification, before any test starts; the
        // component refuses the others when the first test starts.
        bool beforeAnyTest;
    } cases[] = {
        {{"retries=9"}, "addressTest refuses retries=9: retries takes 0 to 5", true},
        {{"chunkSize=1M"}, "addressTest refuses chunkSize=1M: chunkSize takes ", true},
        {{"PctTestCoverage=0"}, "addressTest refuses PctTestCoverage=0: PctTestCoverage takes 1 to 100", true},
        {{"endAddress=65536G"}, "addressTest refuses endAddress=65536G: endAddress takes 0 to ", true},
        {{"endAddress=4g"},
         "addressTest refuses endAddress=4g (Parameter outside acceptable range): endAddress takes 0 to ",
         true},
        {{"chunkSize=1G+1G"}, "addressTest refuses chunkSize=1G+1G: chunkSize takes ", true},
        // Wrapped in the chunk size's 32 bits, it would be 1G.
        {{"chunkSize=1G*5"}, "addressTest refuses chunkSize=1G*5: chunkSize takes ", true},
        {{"startAddress=MIN"},
         "addressTest refuses startAddress=MIN (it comes to 0): startAddress takes 0 only written as 0",
         true},
        {{"startAddress=64M", "endAddress=32M"},
         "addressTest refuses startAddress=64M endAddress=32M (Invalid parameters: the range to test is empty): "
         "startAddress takes 0 to ",
         false},
        // Shorter than one 64-bit word, the range holds nothing to test either.
        {{"startAddress=8M-3", "endAddress=8M"},
         "addressTest refuses startAddress=8M-3 endAddress=8M (Invalid parameters: the range to test is empty): "
         "startAddress takes 0 to ",
         false},
        // Only the settings that make the range are named.
        {{"endAddress=0", "retries=1"},
         "addressTest refuses endAddress=0 (Invalid parameters: the range to test is empty): endAddress takes 0 to ",
         false},
    };
    // As an ordinary user too, who is told what such a run cannot do.
    for (const std::optional<uid_t>& user : runner_process::Users()) {
        SCOPED_TRACE(user ? "as an ordinary user" : "as the test's user");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.settings.front());
            // No test named: the pattern tests on offer.
            std::vector<std::string> arguments{"run"};
            arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
            const Outcome run = Run(arguments, Start{"", user, {}});
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_EQ(run.out, "");
            const std::vector<std::string> said = RunnerLines(run.err);
            ASSERT_EQ(said.size(), 1u) << run.err;
            EXPECT_EQ(said[0].rfind(std::string("quenlar: ") + c.says, 0), 0u) << said[0];
            EXPECT_EQ(Contains(run.err, "Address test: 0%"), !c.beforeAnyTest) << run.err;
            EXPECT_FALSE(Contains(run.err, "Random address test")) << run.err;
        }
    }
}

TEST_F(RunOnThisMachine, TerminationCancelsAPatternTest) {
    // The test lets the memory settle before it tests, and looks for a cancellation between its
    // chunks: one chunk is tested whole, and more are not.
    const struct {
        const char* range;
        const char* chunk;
        const char* amount;
    } cases[] = {{"endAddress=64M", "chunkSize=64M", "64.0 MiB tested"}, {"endAddress=1G", "chunkSize=32M", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        Launch({"run", "addressTest", "marchTest", c.range, c.chunk}, Start{"", std::nullopt, {}, true});
        ASSERT_TRUE(AwaitError("Address test: 0%"));
        std::this_thread::sleep_for(kIntoTheSettling);
        Signal(SIGTERM);
        const Outcome run = Finish();
        EXPECT_EQ(run.status, 130) << run.err;
        // Canceled, with no error after it, and no further test.
        ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
        EXPECT_TRUE(IsResultLine(Lines(run.out)[0], "addressTest", "canceled", c.amount)) << run.out;
        EXPECT_FALSE(Contains(run.err, "March test")) << run.err;
    }
}

TEST_F(RunOnThisMachine, AClosedOutputCancelsTheRunningTestAndTheStateIsSaved) {
    Launch({"--state", "state.bin", "run", "addressTest", "walkTest", "endAddress=1G", "chunkSize=32M"},
           Start{"", std::nullopt, {}, true, runner_process::Output::pipe});
    ASSERT_TRUE(AwaitError("Address test: 0%"));
    // As head does once it has read its bytes.
    CloseOutput();
    const Outcome run = Finish();
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, "quenlar: standard output takes no more results, canceling addressTest")) << run.err;
    EXPECT_TRUE(Contains(run.err, "quenlar: cannot write the results to standard output: Broken pipe")) << run.err;
    EXPECT_FALSE(Contains(run.err, "Address test: 100%")) << run.err;
    EXPECT_FALSE(Contains(run.err, "Walk test")) << run.err;
    EXPECT_TRUE(std::filesystem::exists(directory / "state.bin"));
}

TEST_F(RunOnThisMachine, ASecondCtrlCEndsTheRunnerAtOnce) {
    // The pattern test lets the memory settle before it tests, and sees no cancellation then.
    Launch({"run", "addressTest", "endAddress=16M"}, Start{"", std::nullopt, {}, true});
    ASSERT_TRUE(AwaitError("Address test: 0%"));
    // The 0% line comes as the run begins, before its first try; a cancellation seen then would
    // end the run before the second signal.
    std::this_thread::sleep_for(kIntoTheSettling);
    const auto first = std::chrono::steady_clock::now();
    Signal(SIGINT);
    ASSERT_TRUE(AwaitError("canceling addressTest"));
    std::this_thread::sleep_until(first + runner_process::kSecondPress);
    Signal(SIGINT);
    const Outcome run = Finish();
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, "\nquenlar: interrupted again, stopped at once\n")) << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - first, std::chrono::seconds(3));
}

}  // namespace
