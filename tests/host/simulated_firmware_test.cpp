// The simulated firmware's part of a reboot, and the faults of its description.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/hardware.h"
#include "host/machine/simulated/simulated_machine.h"
#include "machine_test_support.h"

namespace {

using machine_test::ExpectRefused;
using machine_test::InstalledMachine;
using machine_test::ScratchDirectory;

// The length goes in as the buffer's 256 bytes and comes back as the variable's own size, to which
// the value is cut. The name is passed through a writable copy, which keeps at most 15 characters.
// A variable that is not there gives nullopt, unlike one that is empty.
std::optional<std::vector<uint8_t>> Variable(const char* name) {
    char nameBuffer[16] = {};
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", name);
    std::vector<uint8_t> value(256);
    int length = static_cast<int>(value.size());
    if (!getEv(nameBuffer, reinterpret_cast<char*>(value.data()), &length)) return std::nullopt;
    value.resize(static_cast<std::size_t>(length));
    return value;
}

// ASSERT_TRUE needs a function that returns void. On failure it leaves only this helper, and the
// calling test goes on.
void Set(const char* name, std::vector<uint8_t> value) {
    int length = static_cast<int>(value.size());
    ASSERT_TRUE(setEv(name, reinterpret_cast<const char*>(value.data()), &length));
}

TEST(SimulatedFirmware, RunsTheSelfTestAtARebootOnlyWhileArmed) {
    const ScratchDirectory directory;
    const InstalledMachine installed(std::make_unique<host::SimulatedMachine>(
        directory.Write("machine.xml", "<machine><firmware selfTest='incomplete' completed='0x0005'/></machine>")));
    // VZTDIAG has not been set yet, so this reboot runs no self-test and leaves no result
    // variables behind.
    dvmReboot();
    EXPECT_EQ(Variable("VZTMTF"), std::nullopt);
    EXPECT_EQ(Variable("VZTMTR"), std::nullopt);

    Set("VZTDIAG", {0x01});
    // Two-byte values lie low byte first: 07 00 is 0x0007, and completed='0x0005' is read back
    // below as 05 00.
    Set("VZTMTC", {0x07, 0x00});
    dvmReboot();
    EXPECT_EQ(Variable("VZTMTF"), (std::vector<uint8_t>{0x05, 0x00}));
    // A single zero byte is a written result, as distinct from the missing variable after the
    // first reboot.
    EXPECT_EQ(Variable("VZTMTR"), std::vector<uint8_t>{0x00});
}

TEST(SimulatedFirmware, FaultsNameTheElement) {
    const ScratchDirectory directory;
    // An error element and selfTest='fails' need each other: either one alone is refused. A
    // completed value is refused when no selfTest is given, and board 256 is the first number too
    // large for a byte.
    const struct {
        const char* firmware;
        const char* place;
        const char* problem;
    } cases[] = {
        {"<firmware selfTest='hangs'/>", "machine/firmware:", "passes, incomplete, fails"},
        {"<firmware selfTest='fails'/>", "machine/firmware:", "<error>"},
        {"<firmware><error board='1' dimm='1'/></firmware>", "machine/firmware:", "<error>"},
        {"<firmware completed='1'/>", "machine/firmware:", "completed"},
        {"<firmware selfTest='fails'><error type='soft'/></firmware>", "machine/firmware/error:", "type"},
        {"<firmware selfTest='fails'><error board='256'/></firmware>", "machine/firmware/error:", "board"},
        {"<firmware/><firmware/>", "machine/firmware[2]:", "one firmware"},
    };
    for (const auto& c : cases)
        ExpectRefused(directory, std::string("<machine>") + c.firmware + "</machine>", c.place, c.problem);
}

}  // namespace
