// The mirrored memory test: the firmware's records before and after the operator flips the
// error-injection switch, and the operator's word on the error LEDs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "memory/memxml.h"
#include "memory/protection/resilient_memory_records.h"
#include "memory/support/protection_bench.h"

namespace memory_test {
namespace {

constexpr char kFlipTheSwitch[] =
    "Please flip the memory error injection switch.  Click OK after the switch has been flipped.";
constexpr char kLedsOn[] = "Are the Memory Error LEDs on?";

// Cartridge 0 mirrored, with DIMMs 0 and 1 in use and the other sockets empty; cartridge 1 is
// offline, and so is not looked at, whatever its health. The switch makes DIMM 1 fail.
ResilientFirmware MirroredFirmware() {
    ResilientFirmware firmware =
        ConfiguredFirmware(resmem::kMirroredConfigured, resmem::kMirrorActiveNoFaults, 0, resmem::kCartridgeMirrored);
    for (int dimm = 0; dimm < 8; ++dimm)
        SetWord(firmware.records, DimmRecord(0, dimm), resmem::kDimmStatus,
                dimm < 2 ? resmem::kDimmInUse : resmem::kDimmNotPresent);
    SetWord(firmware.records, CartridgeRecord(1), resmem::kCartridgeState, resmem::kCartridgeOffline);
    SetWord(firmware.records, CartridgeRecord(1), resmem::kCartridgeHealth, 9);
    firmware.injectionResult = 0;
    firmware.changes.push_back({});
    SetWord(firmware.changes.back().records, DimmRecord(0, 1), resmem::kDimmStatus,
            resmem::kDimmPastPrefailureThreshold);
    return firmware;
}

class MirroredMemory : public ProtectionBench {
protected:
    /// The operator flips the switch when asked to and answers the LED question with leds.
    void OperatorAnswers(const std::optional<std::string>& leds) {
        host.answer = [this, leds](const std::string& question) -> std::optional<std::string> {
            if (question == kFlipTheSwitch) machine->InjectMemoryErrors();
            return question == kLedsOn ? leds : "0";
        };
    }
};

TEST_F(MirroredMemory, PassesWhenTheSwitchBreaksTheMirrorAndTheLedsLight) {
    Play(MirroredFirmware());
    OperatorAnswers("0");
    const Outcome outcome = Run(memxml::zelmirrorTest);
    EXPECT_EQ(outcome.state, xmldef::passed) << outcome.title;
    EXPECT_EQ(host.timeline, (std::vector<std::string>{"0%", "0%", kFlipTheSwitch, kLedsOn, "100%", "100%"}));
}

TEST_F(MirroredMemory, FailsWithTheTitleOfTheFirstCheckThatDoesNotHold) {
    const FirmwareFault cases[] = {
        {"no management driver", [](ResilientFirmware& f) { f.health = false; }, "Health driver not loaded", 0},
        {"mirroring not configured",
         [](ResilientFirmware& f) { SetWord(f.records, ConfigurationRecord(), resmem::kMirroredConfigured, 0); },
         "Zelguard mode is not configured for mirrored mode", 0},
        {"no configuration record", [](ResilientFirmware& f) { f.records.erase(ConfigurationRecord()); },
         "Zelguard mode is not configured for mirrored mode", 0},
        {"mirror with DIMM faults",
         [](ResilientFirmware& f) { SetWord(f.records, StatusRecord(), resmem::kSubsystemStatus, 6); },
         "Zelguard mode is not configured for mirrored mode", 0},
        {"mirrored DIMM error",
         [](ResilientFirmware& f) { SetWord(f.records, CartridgeRecord(0), resmem::kCartridgeHealth, 9); },
         "Unexpected memory DIMM status", 0},
        {"DIMM not in use",
         [](ResilientFirmware& f) { SetWord(f.records, DimmRecord(0, 5), resmem::kDimmStatus, resmem::kDimmNotInUse); },
         "Unexpected memory DIMM status", 0},
        {"DIMM without record", [](ResilientFirmware& f) { f.records.erase(DimmRecord(0, 7)); },
         "Unexpected memory DIMM status", 0},
        {"switch changes nothing", [](ResilientFirmware& f) { f.changes.clear(); },
         "Unable to cause a switchover to the recovery mode", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Play(MirroredFirmware(), c.change);
        OperatorAnswers("0");
        EXPECT_EQ(Run(memxml::zelmirrorTest).title, c.title);
        EXPECT_EQ(host.Questions().size(), c.questions);
    }
}

TEST_F(MirroredMemory, TakesOnlyTheYesButtonForLitLeds) {
    const struct {
        std::optional<std::string> answer;
        const char* state;
    } cases[] = {{"0", "passed"}, {"1", "failed"}, {"", "failed"}, {std::nullopt, "failed"}, {"yes", "failed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.value_or("no answer"));
        Play(MirroredFirmware());
        OperatorAnswers(c.answer);
        const Outcome outcome = Run(memxml::zelmirrorTest);
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.title, outcome.state == xmldef::failed ? "Memory leds are not functional" : "");
    }
}

}  // namespace
}  // namespace memory_test
