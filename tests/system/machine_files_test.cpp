// A machine file, or a file that it names, that is no regular file is refused at once: opened as
// a file, a FIFO would hold the runner for ever, with or without a writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>

#include "system/runner_process.h"

namespace {

using runner_process::Contains;
using runner_process::Outcome;

using MachineFiles = runner_process::RunnerTest;

TEST_F(MachineFiles, AFifoIsRefusedAtOnceNamingIt) {
    const struct {
        const char* what;
        const char* machine;  // the description, or nothing when the FIFO is the machine file itself
    } cases[] = {
        {"machine file", nullptr},
        {"SMBIOS dump", R"(<machine><smbios dump="fifo"/></machine>)"},
        {"SPD image", R"(<machine><eeprom board="1" dimm="1" image="fifo"/></machine>)"},
        {"configuration database", R"(<machine><sysconf file="fifo"/></machine>)"},
    };
    const std::string fifo = (directory / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string machine = fifo;
        if (c.machine != nullptr) {
            machine = (directory / "machine.xml").string();
            std::ofstream(machine) << c.machine;
        }
        Launch({"--machine", machine, "id"}, {});
        ASSERT_TRUE(EndsWithin(std::chrono::seconds(10))) << "still opening the FIFO";
        const Outcome outcome = Finish();
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(Contains(outcome.err, fifo + ": not a regular file")) << outcome.err;
    }
}

}  // namespace
