// The quenlar command as people and scripts use it: the built runner, run in a directory of its
// own, on the simulated server and on the machine the tests run on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "system/runner_process.h"

namespace {

namespace fs = std::filesystem;
using runner_process::Contains;
using runner_process::Lines;
using runner_process::Outcome;
using runner_process::Start;
using namespace std::string_literals;

const std::string kServer = QUENLAR_MACHINES_DIR "/server.xml";

class Runner : public runner_process::RunnerTest {};

TEST_F(Runner, IdListsEveryDimmWithItsSizeAndTheTotal) {
    const Outcome id = Run({"--machine", kServer, "id"});
    ASSERT_EQ(id.status, 0) << id.err;
    EXPECT_EQ(id.err, "");
    EXPECT_TRUE(Contains(id.out, "Machine: simulated, described by " + kServer)) << id.out;
    EXPECT_TRUE(Contains(id.out, "Total memory: 16384 Mbytes (16 GiB)")) << id.out;
    const auto lines = Lines(id.out);
    for (const char* filled : {"PROC 1 DIMM 1", "PROC 1 DIMM 2", "PROC 2 DIMM 1", "PROC 2 DIMM 2"}) {
        const bool listed = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return Contains(line, filled) && Contains(line, "4096 MB") && Contains(line, "DDR3");
        });
        EXPECT_TRUE(listed) << filled << "\n" << id.out;
    }
    EXPECT_TRUE(Contains(id.out, "PROC 2 DIMM 4")) << id.out;
    // Four DIMMs through the driver and the board controller, two of them also over the SMBus.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return Contains(line, "RDIMM"); }), 6)
        << id.out;
}

// On the server the driver and the SMBus controller both read PROC 1 DIMM 1 and 2; the reply
// says which structure is which, not which road read it.
TEST_F(Runner, IdTellsApartTheSpdRowsThatNameTheSameDimm) {
    const Outcome id = Run({"--machine", kServer, "id"});
    ASSERT_EQ(id.status, 0) << id.err;
    const std::vector<std::string> lines = Lines(id.out);
    auto row = std::find_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("Serial presence detect (SPD)", 0) == 0; });
    ASSERT_NE(row, lines.end()) << id.out;
    std::vector<std::string> dimms;
    // Past the heading, to the blank line that ends the table.
    for (row += 2; row != lines.end() && !row->empty(); ++row) dimms.push_back(row->substr(2, row->find("  ", 2) - 2));
    EXPECT_EQ(dimms, (std::vector<std::string>{"DIMM 1, Card 1 (spdMemory_1_1)", "DIMM 2, Card 1 (spdMemory_1_2)",
                                               "DIMM 1, Card 2", "DIMM 2, Card 2", "DIMM 1, Card 1 (spdMemory_0_0)",
                                               "DIMM 2, Card 1 (spdMemory_0_1)"}))
        << id.out;
}

TEST_F(Runner, XmlIdGivesTheComponentsReplyAndTheSameReplyTwice) {
    const Outcome first = Run({"--machine", kServer, "--xml", "id"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.rfind("<idResult><device name=\"memory0\"", 0), 0u) << first.out;
    EXPECT_TRUE(Contains(first.out, "value=\"16384 Mbytes\"")) << first.out;
    EXPECT_EQ(Lines(first.out).size(), 1u);
    const Outcome second = Run({"--machine", kServer, "--xml", "id"});
    EXPECT_EQ(second.out, first.out);
}

TEST_F(Runner, CatalogDescribesTheTotalMemoryDevice) {
    const Outcome catalog = Run({"--machine", kServer, "catalog"});
    ASSERT_EQ(catalog.status, 0) << catalog.err;
    EXPECT_EQ(catalog.out.rfind("Total memory", 0), 0u) << catalog.out;
    const Outcome xml = Run({"--machine", kServer, "--xml", "catalog"});
    EXPECT_EQ(xml.out.rfind("<catResult><device name=\"memory\"", 0), 0u) << xml.out;
}

TEST_F(Runner, SendPrintsEachReplyOnALineAndReportsWhatCouldNotBeSent) {
    // The temperature test's output has a line for each module; a NUL byte would cut its line short.
    const std::string input =
        "<getDiagVersion/>\n\n<noSuchCommand/>\nnot XML\n<id/>\n"
        "<runTest device=\"memory0\" test=\"DimmTemperatureTest\"/>\n"
        "<getDiagVersion/>\0<frobnicate/>\n"s;
    const Outcome sent = Run({"--machine", kServer, "send"}, input);
    EXPECT_EQ(sent.status, 2);
    // One reply for each line but the blank one, in the lines' order.
    const std::vector<std::string> replies = Lines(sent.out);
    ASSERT_EQ(replies.size(), 6u) << sent.out;
    EXPECT_EQ(replies[0], "<diagVersion>8.5.0.3625A (x86_64)</diagVersion>");
    EXPECT_TRUE(Contains(replies[1], "key=\"Invalid Command\"")) << replies[1];
    EXPECT_EQ(replies[2], "<error key=\"Invalid XML\">line 1, column 1: syntax error</error>");
    EXPECT_EQ(replies[3].rfind("<idResult>", 0), 0u) << replies[3];
    EXPECT_TRUE(
        Contains(replies[4], "<output>DIMM = PROC 1 DIMM 1, actual temperature 31 - Bus:Address 00:30&#10;DIMM "))
        << replies[4];
    EXPECT_TRUE(Contains(replies[4], "</testResult>")) << replies[4];
    EXPECT_EQ(replies[5], "<error key=\"Command not sent\">The line holds a NUL byte</error>");
    const std::vector<std::string> errors = Lines(sent.err);
    ASSERT_EQ(errors.size(), 2u) << sent.err;
    EXPECT_EQ(errors[0].rfind("quenlar: line 4: ", 0), 0u) << sent.err;
    EXPECT_EQ(errors[1], "quenlar: line 7: holds a NUL byte; not sent");

    EXPECT_EQ(Run({"--machine", kServer, "send"}, "<getDiagVersion/>\n").status, 0);
}

TEST_F(Runner, ResultsThatCannotBeWrittenAreAnError) {
    using runner_process::Output;
    const struct {
        std::vector<std::string> arguments;
        Output output;
        const char* says;
    } cases[] = {
        {{"--xml", "id"}, Output::full, ": No space left on device"},
        // The tables are written out only at the end: the reason is that of the last write.
        {{"id"}, Output::full, ": No space left on device"},
        {{"--xml", "id"}, Output::closed, ": Bad file descriptor"},
        {{"send"}, Output::closed, ": Bad file descriptor"},
        // A pipe that nobody reads, as once head has read its bytes.
        {{"id"}, Output::unreadPipe, ": Broken pipe"},
        {{"send"}, Output::unreadPipe, ": Broken pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back() + " into output " + std::to_string(static_cast<int>(c.output)));
        std::vector<std::string> arguments{"--machine", kServer, "--state", "state.bin"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = Run(arguments, Start{"<getDiagVersion/>\n", std::nullopt, {}, false, c.output});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(Contains(outcome.err, std::string("quenlar: cannot write the results to standard output") + c.says))
            << outcome.err;
        // The component is let go as ever, and saved.
        EXPECT_TRUE(fs::exists(directory / "state.bin"));
        fs::remove(directory / "state.bin");
    }
    // Nothing to write is no failure.
    EXPECT_EQ(Run({"send"}, Start{"", std::nullopt, {}, false, runner_process::Output::closed}).status, 0);
}

TEST_F(Runner, AReaderThatLeavesOnceItHasReadEverythingLosesNothing) {
    const std::string faulty = QUENLAR_MACHINES_DIR "/faulty-server.xml";
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        int lines;
    } cases[] = {
        // The result line, the error's title and its description.
        {{"run", "BitErrorTest"}, "", 3},
        {{"send"}, "<id/>\n<runTest device=\"memory0\" test=\"BitErrorTest\"/>\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        // The state's save comes after the last result, and before the runner's last look at its
        // output.
        std::vector<std::string> arguments{"--machine", faulty, "--state", "state.bin"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        Launch(arguments, Start{c.input, std::nullopt, {}, false, runner_process::Output::pipe});
        // As head -n reads its lines, all there are, and leaves.
        int lines = 0;
        char text[1 << 16];
        for (ssize_t count = 0; lines < c.lines && (count = read(outputReader, text, sizeof text)) > 0;)
            lines += static_cast<int>(std::count(text, text + count, '\n'));
        CloseOutput();
        const Outcome outcome = Finish();
        EXPECT_GE(lines, c.lines);
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_FALSE(Contains(outcome.err, "cannot write")) << outcome.err;
        fs::remove(directory / "state.bin");
    }
}

TEST_F(Runner, StateFileKeepsTheIdentifiedDevicesForTheNextRun) {
    const Outcome id = Run({"--machine", kServer, "--state", "state.bin", "--xml", "id"});
    ASSERT_EQ(id.status, 0) << id.err;
    ASSERT_TRUE(fs::exists(directory / "state.bin"));
    const std::string unknownTest = "<runTest device=\"memory0\" test=\"noSuchTest\"/>\n";
    const Outcome restored = Run({"--machine", kServer, "--state", "state.bin", "send"}, unknownTest);
    EXPECT_TRUE(Contains(restored.out, "Test not found")) << restored.out;
    const Outcome fresh = Run({"--machine", kServer, "send"}, unknownTest);
    EXPECT_TRUE(Contains(fresh.out, "Device not found")) << fresh.out;
}

// A state that cannot be saved takes nothing from the verdict of a test that failed before it:
// only a run that would have passed becomes an error.
TEST_F(Runner, AStateThatCannotBeSavedLeavesAFailureItsStatus) {
    std::ofstream(directory / "file") << "";
    const std::string faulty = QUENLAR_MACHINES_DIR "/faulty-server.xml";
    const struct {
        const char* test;
        int status;
    } cases[] = {{"BitErrorTest", 1}, {"eccTest", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.test);
        const Outcome run = Run({"--machine", faulty, "--state", "file/state.bin", "run", c.test});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(Contains(run.err, "State file not written: file/state.bin: Not a directory")) << run.err;
    }
}

TEST_F(Runner, AFileSizeLimitFailsTheSaveAndKeepsTheStateFileThatWasThere) {
    ASSERT_EQ(Run({"--machine", kServer, "--state", "state.bin", "id"}).status, 0);
    const std::string saved = runner_process::ReadFile(directory / "state.bin");
    // As ulimit -f 2 sets it: less than the state file. The tables go to a pipe, which no such
    // limit holds.
    constexpr rlim_t kLimit = 2048;
    ASSERT_GT(saved.size(), kLimit);
    Start start{"", std::nullopt, {}, false, runner_process::Output::pipe};
    start.fileSizeLimit = kLimit;
    const Outcome id = Run({"--machine", kServer, "--state", "state.bin", "id"}, start);
    EXPECT_EQ(id.status, 2) << id.err;
    EXPECT_TRUE(Contains(id.err, "state.bin: writing it failed: File too large")) << id.err;
    EXPECT_EQ(runner_process::ReadFile(directory / "state.bin"), saved);
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        EXPECT_NE(entry.path().extension(), ".new") << entry.path();
}

TEST_F(Runner, DebugShowsTheEventLogOnStandardError) {
    EXPECT_FALSE(Contains(Run({"--machine", kServer, "id"}).err, "diagEvent"));
    const Outcome debug = Run({"--machine", kServer, "--debug", "id"});
    EXPECT_EQ(debug.status, 0);
    EXPECT_TRUE(Contains(debug.err, "diagEvent: Device Discovery Started")) << debug.err;
}

TEST_F(Runner, UsageErrorsAreOneLineOnStandardErrorAndStatusTwo) {
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"frobnicate"}, "frobnicate"},
        {{}, "no command"},
        {{"--colour", "id"}, "--colour"},
        {{"--machine", "no-such-machine.xml", "id"}, "no-such-machine.xml"},
        // They would name no file: nothing would be saved, or this machine would be tested.
        {{"--machine", kServer, "--state", "", "id"}, "--state: the file name is empty"},
        {{"--machine", "", "id"}, "--machine: the file name is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        ASSERT_EQ(Lines(outcome.err).size(), 1u) << outcome.err;
        EXPECT_EQ(outcome.err.rfind("quenlar: ", 0), 0u) << outcome.err;
        EXPECT_TRUE(Contains(outcome.err, c.says)) << outcome.err;
    }
}

// The library builds its classes' prototypes while it loads, before the runner can catch
// anything: a wrong description must still come out as the runner's own error line.
TEST_F(Runner, AWrongMachineDescriptionIsAnErrorNamingTheFileAndElement) {
    const fs::path description =
        fs::temp_directory_path() / ("quenlar-wrong-machine-" + std::to_string(getpid()) + ".xml");
    std::ofstream(description) << "<machine><bogus/></machine>\n";
    for (const char* command : {"id", "catalog", "run"}) {
        SCOPED_TRACE(command);
        const Outcome outcome = Run({"--machine", description.string(), command});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(Contains(outcome.err, "quenlar: Machine Description Error: " + description.string() +
                                              ": machine/bogus: unknown element"))
            << outcome.err;
    }
    fs::remove(description);
}

TEST_F(Runner, HelpListsEachCommandWithAnExample) {
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* line : {"  id ", "  catalog ", "  run ", "  send ", "--machine FILE", "--state FILE",
                             "quenlar catalog", "quenlar run addressTest endAddress=64M",
                             "Exit status, of run and send alike: 0 all passed, 1 a test ran and did not pass"})
        EXPECT_TRUE(Contains(help.out, line)) << line << "\n" << help.out;
}

// The server with two of its four SPD images blank: one that the driver hands over, which keeps no
// error log, and one that the board controller reads, which is no SPD at all.
TEST_F(Runner, TheSpdTestsLinesSayHowManyModulesTheyReadAndNameEachOtherOne) {
    fs::copy(QUENLAR_MACHINES_DIR, directory / "machines", fs::copy_options::recursive);
    for (const char* blank : {"proc1-dimm2.spd", "proc2-dimm2.spd"})
        std::ofstream(directory / "machines/spd" / blank, std::ios::binary) << std::string(256, '\0');
    const std::string server = (directory / "machines/server.xml").string();
    const struct {
        const char* test;
        const char* read;
        std::vector<std::string> below;
    } cases[] = {
        {"BitErrorTest",
         "2 of 4 modules read",
         {"  DIMM = PROC 1 DIMM 2, no error log in its SPD", "  DIMM = PROC 2 DIMM 2, SPD not read"}},
        {"SetdimmspdinfoTest", "3 of 4 modules read", {"  Card=02, DIMM=02, SPD not read"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.test);
        const Outcome run = Run({"--machine", server, "run", c.test});
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> lines = Lines(run.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.front().starts_with(std::string(c.test) + "  passed  ")) << lines.front();
        EXPECT_TRUE(lines.front().ends_with(std::string("  ") + c.read)) << lines.front();
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.below);
    }
}

// The server's own firmware tables put its six modules on board 0 as DIMM 1, and the firmware's
// report of a corrected error gives those numbers alone.
TEST_F(Runner, AnErrorWhoseNumbersSeveralModulesHaveSaysHowManyItMayBe) {
    fs::copy_file(QUENLAR_TEST_DATA "/server-six-dimms.bin", directory / "six-dimms.bin");
    std::ofstream(directory / "six-dimms.xml") << "<machine><smbios dump='six-dimms.bin'/><ecc threshold='16'>"
                                                  "<corrected board='0' dimm='1'/></ecc></machine>";
    const Outcome run = Run({"--machine", "six-dimms.xml", "run", "eccTest"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Contains(run.out, "  Device, Board: 0, DIMM: 1 (one of 6 modules with these numbers), Ran on CPU "))
        << run.out;
}

/// The kernel's MemTotal in kilobytes.
unsigned long long MemTotalKilobytes() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string key; meminfo >> key;) {
        unsigned long long kilobytes = 0;
        if (key == "MemTotal:" && meminfo >> kilobytes) return kilobytes;
    }
    return 0;
}

/// The megabytes of the "Total memory: N Mbytes" line; 0 when there is none.
unsigned long long TotalMegabytes(const std::string& out) {
    const std::string heading = "Total memory: ";
    const size_t at = out.find(heading);
    return at == std::string::npos ? 0 : std::strtoull(out.c_str() + at + heading.size(), nullptr, 10);
}

TEST_F(Runner, RealMachineHasAtLeastTheMemoryThatTheKernelManages) {
    // As root the firmware's tables may be readable; as an ordinary user they are not.
    for (const std::optional<uid_t>& user : runner_process::Users()) {
        SCOPED_TRACE(user ? "as an ordinary user" : "as the test's user");
        const Outcome id = Run({"id"}, "", user);
        ASSERT_EQ(id.status, 0) << id.err;
        EXPECT_GE(TotalMegabytes(id.out) * 1024, MemTotalKilobytes()) << id.out;
    }
}

}  // namespace
