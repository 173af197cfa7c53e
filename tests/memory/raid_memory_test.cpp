// The RAID memory test: the configuration check of cartridge 1 alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/memxml.h"
#include "memory/protection/resilient_memory_records.h"
#include "memory/support/protection_bench.h"

namespace memory_test {
namespace {

// In the order in which they appear, since the cases below state how many questions a run asks and
// compare against that many prompts from the front. A count of 1 means the run ended between the
// two.
const std::vector<std::string> kPrompts = {kBeforeConfigurationCheck, kAfterConfigurationCheck};

// Cartridge 1 striped over its four DIMMs, with the XOR engine active.
ResilientFirmware RaidFirmware() {
    // Built anew at each call and returned by value, so a test can spoil one record without
    // touching the firmware of the next case.
    ResilientFirmware firmware =
        ConfiguredFirmware(resmem::kRaidConfigured, resmem::kXorActiveNoFaults, 1, resmem::kCartridgeRaid);
    // DIMM numbers count from 1. All four have to be in use for the run to pass: the cases below
    // that stand DIMM 3 by or drop the record of DIMM 4 both fail.
    for (int dimm = 1; dimm <= 4; ++dimm)
        SetWord(firmware.records, DimmRecord(1, dimm), resmem::kDimmStatus, resmem::kDimmInUse);
    return firmware;
}

using RaidMemory = ProtectionBench;

TEST_F(RaidMemory, PassesOnACartridgeConfiguredForRaid) {
    Play(RaidFirmware());
    EXPECT_EQ(Run(memxml::zelraidTest).state, xmldef::passed);
    // Comparing the whole timeline, not just the questions, pins both prompts between the first
    // and last progress reports, so an extra or misplaced prompt fails here.
    EXPECT_EQ(host.timeline, (std::vector<std::string>{"0%", "0%", kPrompts[0], kPrompts[1], "100%", "100%"}));
}

TEST_F(RaidMemory, FailsWithTheTitleOfTheFirstRecordThatDoesNotFit) {
    // Each case spoils one thing in firmware that otherwise passes, so the title can come from
    // that change alone. The last number counts the prompts shown: a missing configuration or
    // status record still brings the second prompt, while a wrong status or a fault in a cartridge
    // or DIMM record ends the run after the first.
    const FirmwareFault cases[] = {
        {"no management driver", [](ResilientFirmware& f) { f.health = false; }, "Health driver not loaded", 0},
        {"no configuration record", [](ResilientFirmware& f) { f.records.erase(ConfigurationRecord()); },
         "Driver did not process command", 2},
        {"online spare configured instead",
         [](ResilientFirmware& f) {
             // Both flags change together, so the record describes a machine consistently set up
             // for the other mode.
             SetWord(f.records, ConfigurationRecord(), resmem::kRaidConfigured, 0);
             SetWord(f.records, ConfigurationRecord(), resmem::kOnlineSpareConfigured, 1);
         },
         "Zelguard mode is not configured for RAID mode", 2},
        {"no status record", [](ResilientFirmware& f) { f.records.erase(StatusRecord()); },
         "Driver did not process command", 2},
        {"online spare status",
         [](ResilientFirmware& f) {
             SetWord(f.records, StatusRecord(), resmem::kSubsystemStatus, resmem::kOnlineSpareNoFaults);
         },
         "Unexpected memory susbsystem status", 1},
        {"no cartridge record", [](ResilientFirmware& f) { f.records.erase(CartridgeRecord(1)); },
         "Driver did not process command", 1},
        {"cartridge empty",
         [](ResilientFirmware& f) { SetWord(f.records, CartridgeRecord(1), resmem::kCartridgeState, 0); },
         "Unexpected memory cartridge state", 1},
        {"cartridge online spare",
         [](ResilientFirmware& f) {
             // The cartridge state is left as it was, so the run gets past the state check and
             // stops at the health.
             SetWord(f.records, CartridgeRecord(1), resmem::kCartridgeHealth, resmem::kCartridgeOnlineSpare);
         },
         "Unexpected memory cartridge health", 1},
        {"DIMM standing by",
         [](ResilientFirmware& f) { SetWord(f.records, DimmRecord(1, 3), resmem::kDimmStatus, resmem::kDimmNotInUse); },
         "Unexpected memory DIMM status", 1},
        {"no record of DIMM 4", [](ResilientFirmware& f) { f.records.erase(DimmRecord(1, 4)); },
         "Driver did not process command", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The change is applied to fresh firmware, so faults do not add up from case to case.
        Play(RaidFirmware(), c.change);
        EXPECT_EQ(Run(memxml::zelraidTest).title, c.title);
        // Takes the first c.questions prompts: 0 gives an empty list, 2 gives both.
        EXPECT_EQ(host.Questions(), std::vector<std::string>(kPrompts.begin(), kPrompts.begin() + c.questions));
    }
}

TEST_F(RaidMemory, NamesTheHealthItExpectedAndTheOneItRead) {
    ResilientFirmware firmware = RaidFirmware();
    SetWord(firmware.records, CartridgeRecord(1), resmem::kCartridgeHealth, resmem::kCartridgeOnlineSpare);
    Play(firmware);
    EXPECT_THAT(Run(memxml::zelraidTest).description,
                testing::HasSubstr("Memory cartridge 1 health\nExpected health = (0x0a) cartridge memory RAID\n"
                                   "Received health = (0x07) cartridge online spare"));
}

// A failure stored by one run does not fail the next.
TEST_F(RaidMemory, StartsEachRunWithoutAFailure) {
    ResilientFirmware firmware = RaidFirmware();
    SetWord(firmware.records, DimmRecord(1, 2), resmem::kDimmStatus, resmem::kDimmNotInUse);
    Play(firmware);
    // Asserted, because the second half proves nothing unless this run really failed and left its
    // error code behind.
    ASSERT_EQ(Run(memxml::zelraidTest).title, "Unexpected memory DIMM status");
    ASSERT_EQ(TestNamed(memxml::zelraidTest).GetErrorCode(), kUnexpectedDimmStatus);

    Play(RaidFirmware());
    EXPECT_EQ(Run(memxml::zelraidTest).state, xmldef::passed);
    EXPECT_EQ(TestNamed(memxml::zelraidTest).GetErrorCode(), kNoFailure);
}

TEST_F(RaidMemory, OnLinuxStopsAfterItsConfigurationPrompts) {
    // The firmware is the one that passes above, so the failure comes from the way the test is
    // run.
    Play(RaidFirmware());
    EXPECT_EQ(RunWithoutPlatformLayer(memxml::zelraidTest).title, "Driver did not process command");
    EXPECT_EQ(host.Questions(), kPrompts);
}

}  // namespace
}  // namespace memory_test
