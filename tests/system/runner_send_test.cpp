// quenlar send as scripts use it: a reply for every line, an exit status as run's, a running
// test watched as run watches it, and standard input that is no ordinary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "system/runner_process.h"

namespace {

namespace fs = std::filesystem;
using runner_process::Contains;
using runner_process::kIntoTheSettling;
using runner_process::kMinimalLibrary;
using runner_process::Lines;
using runner_process::Outcome;
using runner_process::Start;

const std::string kServer = QUENLAR_MACHINES_DIR "/server.xml";
const std::string kFaultyServer = QUENLAR_MACHINES_DIR "/faulty-server.xml";
// What an input test may take at most, a runner that never ends included.
constexpr std::chrono::seconds kInputLimit{10};

class SendCommand : public runner_process::RunnerTest {};

TEST_F(SendCommand, TheStatusFollowsTheRepliesAsRunsDoes) {
    const std::string temperatureTest = "<id/>\n<runTest device=\"memory0\" test=\"DimmTemperatureTest\"/>\n";
    // Refused before it tests anything, as quenlar run refuses it.
    const std::string refusedValue = "<runTest device=\"memory0\" test=\"addressTest\" endAddress=\"4g\"/>\n";
    const struct {
        const char* what;
        const std::string& machine;
        std::string input;
        int status;
    } cases[] = {
        {"all answered", kServer, "<getDiagVersion/>\n<id/>\n", 0},
        {"a test that passed", kServer, temperatureTest, 0},
        {"a test that failed", kFaultyServer, temperatureTest, 1},
        {"a test that failed, then a line that is not XML", kFaultyServer, temperatureTest + "not XML\n", 1},
        {"a line that is not XML", kServer, "not XML\n<getDiagVersion/>\n", 2},
        {"a command that the component refuses", kServer, "<getDiagVersion/>\n<noSuchCommand/>\n", 2},
        {"a value that the test does not take", kServer, "<id/>\n" + refusedValue, 2},
        {"a test that the device does not have", kServer, "<id/>\n<runTest device=\"memory0\" test=\"noSuchTest\"/>\n",
         2},
        {"a cancellation for a device that is not there", kServer,
         "<cancelTest device=\"memory9\" test=\"marchTest\"/>\n", 2},
        {"a test that failed, then a value that a test does not take", kFaultyServer, temperatureTest + refusedValue,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome sent = Run({"--machine", c.machine, "send"}, c.input);
        EXPECT_EQ(sent.status, c.status) << sent.err;
        EXPECT_EQ(Lines(sent.out).size(), Lines(c.input).size()) << sent.out;
    }
}

TEST_F(SendCommand, ASignalCancelsTheRunningTestAndTheStateIsSaved) {
    const std::string input =
        "<id/>\n<runTest device=\"minimal0\" test=\"minimalTest\" outcome=\"wait\"/>\n"
        "<getDiagVersion/>\n";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // The component's trace shows the command as the test starts.
        Launch({"--debug", "--state", "state.bin", "send"}, Start{input, std::nullopt, {kMinimalLibrary}, true});
        ASSERT_TRUE(AwaitError("<runTest device=\"minimal0\""));
        Signal(signal);
        const Outcome sent = Finish();
        EXPECT_EQ(sent.status, 130) << sent.err;
        // The canceled reply is printed, and no further line is sent.
        const std::vector<std::string> replies = Lines(sent.out);
        ASSERT_EQ(replies.size(), 2u) << sent.out;
        EXPECT_TRUE(Contains(replies[1], "currentState=\"canceled\"")) << replies[1];
        EXPECT_TRUE(Contains(sent.err, "quenlar: interrupted, canceling minimalTest")) << sent.err;
        EXPECT_TRUE(fs::exists(directory / "state.bin"));
        fs::remove(directory / "state.bin");
    }
}

TEST_F(SendCommand, ASignalCancelsAPatternTestAndASecondStopsAtOnce) {
    const std::string input =
        "<id/>\n<runTest device=\"memory0\" test=\"marchTest\" endAddress=\"1G\" chunkSize=\"32M\"/>\n";
    enum class Second { none, echo, press };
    const struct {
        const char* what;
        Second second;
    } cases[] = {
        {"one signal", Second::none},
        // timeout sends its signal to the runner and again to its group; it may be held up
        // between the two for long enough that the runner has taken up the first.
        {"the same signal again a moment later", Second::echo},
        {"two signals", Second::press},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Launch({"--debug", "--state", "state.bin", "send"}, Start{input, std::nullopt, {}, true});
        ASSERT_TRUE(AwaitError("<runTest device=\"memory0\" test=\"marchTest\""));
        std::this_thread::sleep_for(kIntoTheSettling);
        const auto first = std::chrono::steady_clock::now();
        Signal(SIGINT);
        if (c.second == Second::echo) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Signal(SIGINT);
        }
        if (c.second == Second::press) {
            ASSERT_TRUE(AwaitError("canceling marchTest"));
            std::this_thread::sleep_until(first + runner_process::kSecondPress);
            Signal(SIGINT);
        }
        const Outcome sent = Finish();
        EXPECT_EQ(sent.status, 130) << sent.err;
        const std::vector<std::string> replies = Lines(sent.out);
        if (c.second == Second::press) {
            EXPECT_EQ(replies.size(), 1u) << sent.out;
            EXPECT_TRUE(Contains(sent.err, "\nquenlar: interrupted again, stopped at once\n")) << sent.err;
            EXPECT_LT(std::chrono::steady_clock::now() - first, std::chrono::seconds(3));
        } else {
            ASSERT_EQ(replies.size(), 2u) << sent.out;
            EXPECT_TRUE(Contains(replies[1], "test=\"marchTest\"")) << replies[1];
            EXPECT_TRUE(Contains(replies[1], "currentState=\"canceled\"")) << replies[1];
            EXPECT_TRUE(fs::exists(directory / "state.bin"));
        }
        fs::remove(directory / "state.bin");
    }
}

TEST_F(SendCommand, ATestCommandInAnyCaseIsWatched) {
    using runner_process::Output;
    // The component takes the tag in any case; a test that escaped the watch would run on to its
    // end, a minute or so for a gigabyte.
    const struct {
        const char* tag;
        Output output;
        const char* says;
        int status;
    } cases[] = {
        {"runtest", Output::file, "quenlar: interrupted, canceling marchTest", 130},
        {"RUNTEST", Output::pipe, "quenlar: standard output takes no more results, canceling marchTest", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string command =
            std::string("<") + c.tag + " device=\"memory0\" test=\"marchTest\" endAddress=\"1G\" chunkSize=\"32M\"/>";
        Launch({"--debug", "send"}, Start{"<id/>\n" + command + "\n", std::nullopt, {}, true, c.output});
        ASSERT_TRUE(AwaitError(command));
        std::this_thread::sleep_for(kIntoTheSettling);
        if (c.output == Output::pipe) {
            CloseOutput();
        } else {
            Signal(SIGINT);
        }
        const Outcome sent = Finish();
        EXPECT_EQ(sent.status, c.status) << sent.err;
        EXPECT_TRUE(Contains(sent.err, c.says)) << sent.err;
        EXPECT_FALSE(Contains(sent.err, "no further test will start")) << sent.err;
        if (c.output == Output::file) {
            const std::vector<std::string> replies = Lines(sent.out);
            ASSERT_EQ(replies.size(), 2u) << sent.out;
            EXPECT_TRUE(Contains(replies[1], "currentState=\"canceled\"")) << replies[1];
        }
    }
}

TEST_F(SendCommand, AClosedOutputEndsTheWaitForTheNextLine) {
    // The terminal's operator has typed one command, and may type more.
    Launch({"--machine", kServer, "--state", "state.bin", "send"},
           Start{"<getDiagVersion/>\n", std::nullopt, {}, true, runner_process::Output::pipe});
    // Its reply is read, as head reads its bytes, and then the pipe is closed.
    char reply[64];
    ASSERT_GT(read(outputReader, reply, sizeof reply), 0);
    CloseOutput();
    const Outcome sent = FinishWithin(kInputLimit);
    EXPECT_EQ(sent.status, 2) << sent.err;
    EXPECT_EQ(sent.err, "quenlar: cannot write the results to standard output: Broken pipe\n");
    EXPECT_TRUE(fs::exists(directory / "state.bin"));
}

TEST_F(SendCommand, StandardInputThatCannotBeReadIsAnErrorThatNamesIt) {
    fs::create_directory(directory / "commands");
    Launch({"--machine", kServer, "send"}, Start{"", std::nullopt, {}, false, {}, {}, "commands"});
    const Outcome sent = FinishWithin(kInputLimit);
    EXPECT_EQ(sent.status, 2);
    EXPECT_EQ(sent.out, "");
    EXPECT_EQ(sent.err, "quenlar: cannot read standard input: Is a directory\n");
}

TEST_F(SendCommand, ALineUpToTheBoundIsSentAndOneByteMoreIsNot) {
    // Read from a file, the line's last byte comes with its line feed, past the bound.
    const std::string atTheBound = std::string((4 << 20) - 1, ' ') + "x";
    const Outcome sent = Run({"--machine", kServer, "send"}, atTheBound + "\n" + atTheBound + " \n");
    const std::vector<std::string> replies = Lines(sent.out);
    ASSERT_EQ(replies.size(), 2u) << sent.out;
    EXPECT_TRUE(Contains(replies[0], "key=\"Invalid XML\"")) << replies[0];
    EXPECT_EQ(replies[1], "<error key=\"Command not sent\">The line is longer than 4194304 bytes</error>");
}

TEST_F(SendCommand, ALineLongerThanTheBoundGetsAnErrorReplyAndIsNotKept) {
    // A line that is 5 MiB long, and the command after it.
    const std::string input = std::string(5 << 20, ' ') + "x\n<getDiagVersion/>\n";
    Launch({"--machine", kServer, "send"}, Start{input, std::nullopt, {}, false});
    const Outcome sent = FinishWithin(kInputLimit);
    EXPECT_EQ(sent.status, 2);
    EXPECT_EQ(Lines(sent.out),
              (std::vector<std::string>{"<error key=\"Command not sent\">The line is longer than 4194304 bytes</error>",
                                        "<diagVersion>8.5.0.3625A (x86_64)</diagVersion>"}))
        << sent.out;
    EXPECT_EQ(sent.err, "quenlar: line 1: is longer than 4194304 bytes; not sent\n");

    // A device that never ends its line: the reply comes at once, and the memory stays bounded.
    Launch({"--machine", kServer, "send"}, Start{"", std::nullopt, {}, false, {}, {}, "/dev/zero"});
    EXPECT_TRUE(AwaitOutput("The line is longer than", kInputLimit / 2));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    constexpr unsigned long long kBoundKilobytes = 128 << 10;
    EXPECT_LT(ProcessFigure("VmHWM"), kBoundKilobytes);
    Signal(SIGTERM);
    EXPECT_EQ(FinishWithin(kInputLimit / 2).status, 130);
}

}  // namespace
