// The arming run: with the operator's consent, the variables that have the firmware run its
// memory self test at the next boot, and the reboot.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/scope_exit.h"
#include "host/errors.h"
#include "host/hardware.h"
#include "host/little_endian.h"
#include "host/text.h"
#include "host/timing.h"
#include "memory/dimm/mem_bist_firmware.h"
#include "memory/dimm/mem_bist_test.h"

namespace {

// The answer that the prompt's first button, OK, gives.
constexpr char kOkAnswer[] = "0";

constexpr std::size_t kTestDataSize = 19, kTestAreaSize = 9;
// Loop based, the firmware takes three minutes and a half, and three seconds more a loop.
constexpr double kLoopBaseMinutes = 3.5, kMinutesPerLoop = 0.05;
constexpr int kMaxMinutesShown = 119;
// The state that the last progress event before the reboot carries to the host.
constexpr char kRebootingState[] = "rebooting";
// Leaves the host the time to show the rebooting state before the machine goes.
constexpr short kRebootPauseMS = 2000;

// The value as width bytes, least significant first; the bytes beyond the value's own are zero.
std::vector<uint8_t> VariableValue(uint32_t value, std::size_t width) {
    std::vector<uint8_t> bytes(width);
    StoreLittleEndian(bytes, 0, value, std::min(width, sizeof value));
    return bytes;
}

struct VariableWrite {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<VariableWrite> ArmingWrites(bool timeBased, int count, uint32_t seed) {
    const auto method = static_cast<uint8_t>((static_cast<unsigned>(count) & membist::kCountMask) |
                                             (timeBased ? membist::kTimeBased : 0));
    return {
        {membist::kDiagnostics, {membist::kRunSelfTest}},
        {membist::kMethod, {method}},
        {membist::kSelectedTests, VariableValue(membist::kSequential.mask, sizeof membist::kSequential.mask)},
        {membist::kTestData, VariableValue(1, kTestDataSize)},
        {membist::kSeed, VariableValue(seed, sizeof seed)},
        {membist::kTestArea, std::vector<uint8_t>(kTestAreaSize, 0)},
    };
}

}  // namespace

std::string MemBistTest::GetPromptTimeString(bool timeBased, int count) {
    const int minutes =
        timeBased ? count * membist::kMinutesPerTimeUnit : static_cast<int>(kLoopBaseMinutes + count * kMinutesPerLoop);
    std::string duration;
    if (minutes <= kMaxMinutesShown) {
        duration =
            strprintf(Translate("This test may take take up to %d minutes or more to complete.").c_str(), minutes);
    } else {
        // Rounded to the nearest hour, a half hour down.
        const int hours = minutes / 60 + (minutes % 60 > 30 ? 1 : 0);
        duration = strprintf(Translate("This test may take take up to %d hours or more to complete.").c_str(), hours);
    }
    return duration + " " + Translate("It will require a reboot of your system. Do you want to continue?");
}

void MemBistTest::RunRomBasedTests() {
    const bool timeBased = membistTimeBased.GetValue();
    const int count = membistTimeOrLoop.GetValue();
    std::vector<std::string> buttons{Translate("OK"), Translate("Cancel")};
    // Only the OK button reboots: a reply that carries no answer is no consent.
    if (PromptUserText(GetPromptTimeString(timeBased, count), buttons, "button", "500", "200") != kOkAnswer) {
        dbgprintf("quenl line %d, User cancelled the reboot\n", __LINE__);
        Cancel();
        throw KelError("Cancel", "", "");
    }

    // A self test left armed by a run that did not reboot would be taken for results after the
    // next boot of any kind.
    bool rebooted = false;
    const ScopeExit disarm{[&] {
        if (!rebooted) ClearEVs();
    }};
    for (const VariableWrite& write : ArmingWrites(timeBased, count, membistSeed.GetValue())) {
        if (!membist::WriteVariable(write.name, write.bytes))
            throw KelError("MEMBIST not armed", Translate("The firmware did not store the variable") + " " + write.name,
                           "");
    }
    dbgprintf("quenl line %d, Calling Reboot\n", __LINE__);
    SetStatus(kRebootingState);
    SetProgress(1, 100);
    SleepMS(kRebootPauseMS);
    dvmReboot();
    rebooted = true;
    dbgprintf("quenl line %d, Called Reboot\n", __LINE__);
}
