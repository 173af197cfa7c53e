// The online spare memory test, through a whole switchover on a simulated machine whose firmware
// engages the spare bank within a minute of the injection and finishes within the next.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "memory/memxml.h"
#include "memory/protection/management_events.h"
#include "memory/protection/resilient_memory_records.h"
#include "memory/support/protection_bench.h"

namespace memory_test {
namespace {

const std::vector<std::string> kPrompts = {
    kBeforeConfigurationCheck,
    kAfterConfigurationCheck,
    "Click OK to cause a switchover to the online spare memory bank",
    "Completed causing a switchover to the online spare memory bank",
    "After clicking OK, it will take about 60 seconds to guarantee that switchover to the online spare was initiated",
    "Click OK to verify that switchover to the online spare was initiated",
    "Completed verifying that switchover to the online spare was initiated",
    "After clicking OK, it will take about 60 seconds to guarantee that switchover to the online spare was finished",
    "Click OK to started verifying that switchover to the online spare was finished",
    "Completed verifying that switchover to the online spare was finished",
};

void SetCartridge(Records& records, uint32_t health) {
    SetWord(records, CartridgeRecord(1), resmem::kCartridgeState, resmem::kCartridgeOnline);
    SetWord(records, CartridgeRecord(1), resmem::kCartridgeHealth, health);
}

void SetDimm(Records& records, int dimm, uint32_t status) {
    SetWord(records, DimmRecord(1, dimm), resmem::kDimmStatus, status);
}

enum Stage { kEngaged, kSwitched };

// Cartridge 1 on DIMMs 1 and 2, with 3 and 4 standing by. After the injection DIMM 1 passes its
// threshold and the spare bank is engaged, then DIMMs 3 and 4 take over.
ResilientFirmware OnlineSpareFirmware() {
    ResilientFirmware firmware = ConfiguredFirmware(resmem::kOnlineSpareConfigured, resmem::kOnlineSpareNoFaults, 1,
                                                    resmem::kCartridgeOnlineSpare);
    for (int dimm = 1; dimm <= 4; ++dimm)
        SetDimm(firmware.records, dimm, dimm <= 2 ? resmem::kDimmInUse : resmem::kDimmNotInUse);

    firmware.injectionResult = 0;
    FirmwareChange engaged{30000, {}, {ekl::kCorrectableThresholdExceeded, ekl::kOnlineSpareEngaged}};
    SetWord(engaged.records, StatusRecord(), resmem::kSubsystemStatus, resmem::kOnlineSpareFaults);
    SetCartridge(engaged.records, resmem::kCartridgeDimmEccError);
    SetDimm(engaged.records, 1, resmem::kDimmPastPrefailureThreshold);
    FirmwareChange switched{90000, {}, {ekl::kOnlineSpareSwitchoverComplete}};
    SetDimm(switched.records, 2, resmem::kDimmNotInUse);
    SetDimm(switched.records, 3, resmem::kDimmInUse);
    SetDimm(switched.records, 4, resmem::kDimmInUse);
    firmware.changes = {engaged, switched};
    return firmware;
}

using OnlineSpare = ProtectionBench;

TEST_F(OnlineSpare, FollowsAWholeSwitchoverWithTheOperator) {
    Play(OnlineSpareFirmware());
    const uint64_t start = machine->Ticks();
    const Outcome outcome = Run(memxml::zelolsTest);
    EXPECT_EQ(outcome.state, xmldef::passed) << outcome.title << ": " << outcome.description;

    std::vector<std::string> expected{"0%", "0%"};
    expected.insert(expected.end(), kPrompts.begin(), kPrompts.begin() + 5);
    expected.push_back("33%");
    expected.insert(expected.end(), kPrompts.begin() + 5, kPrompts.begin() + 8);
    expected.push_back("50%");
    expected.insert(expected.end(), kPrompts.begin() + 8, kPrompts.end());
    expected.insert(expected.end(), {"100%", "100%"});
    EXPECT_EQ(host.timeline, expected);

    // Two waits of 61 seconds and the closing half second, on the machine's clock alone.
    const uint64_t waited = machine->Ticks() - start;
    EXPECT_GE(waited, 122500000u);
    EXPECT_LT(waited, 152500000u);
}

TEST_F(OnlineSpare, TakesTheSpareEngagedWithItsModuleUnknown) {
    ResilientFirmware firmware = OnlineSpareFirmware();
    firmware.changes[kEngaged].events = {ekl::kCorrectableThresholdExceeded, ekl::kOnlineSpareEngagedModuleUnknown};
    Play(firmware);
    EXPECT_EQ(Run(memxml::zelolsTest).state, xmldef::passed);
}

TEST_F(OnlineSpare, StopsAtTheFirstStepThatDoesNotHold) {
    const struct {
        const char* name;
        std::function<void(ResilientFirmware&)> change;
        const char* title;
        uint32_t code;
        size_t questions;
    } cases[] = {
        {"no management driver", [](ResilientFirmware& f) { f.health = false; }, "Health driver not loaded", 72, 0},
        {"no configuration record", [](ResilientFirmware& f) { f.records.erase(ConfigurationRecord()); },
         "Driver did not process command", 75, 2},
        {"online spare not configured",
         [](ResilientFirmware& f) { SetWord(f.records, ConfigurationRecord(), resmem::kOnlineSpareConfigured, 0); },
         "Zelguard mode is not configured for online spare", 80, 2},
        {"no status record", [](ResilientFirmware& f) { f.records.erase(StatusRecord()); },
         "Driver did not process command", 75, 2},
        {"faults before the injection",
         [](ResilientFirmware& f) {
             SetWord(f.records, StatusRecord(), resmem::kSubsystemStatus, resmem::kOnlineSpareFaults);
         },
         "Unexpected memory susbsystem status", 81, 1},
        {"no cartridge record", [](ResilientFirmware& f) { f.records.erase(CartridgeRecord(1)); },
         "Driver did not process command", 75, 1},
        {"cartridge offline",
         [](ResilientFirmware& f) { SetWord(f.records, CartridgeRecord(1), resmem::kCartridgeState, 1); },
         "Unexpected memory cartridge state", 82, 1},
        {"cartridge mirrored", [](ResilientFirmware& f) { SetCartridge(f.records, resmem::kCartridgeMirrored); },
         "Unexpected memory cartridge health", 83, 1},
        {"spare DIMM in use", [](ResilientFirmware& f) { SetDimm(f.records, 3, resmem::kDimmInUse); },
         "Unexpected memory DIMM status", 84, 1},
        {"no record of DIMM 4", [](ResilientFirmware& f) { f.records.erase(DimmRecord(1, 4)); },
         "Driver did not process command", 75, 1},
        {"injection not taken", [](ResilientFirmware& f) { f.injectionResult = kInjectionNotTaken; },
         "Driver did not process command", 75, 3},
        {"injection refused", [](ResilientFirmware& f) { f.injectionResult = 1; },
         "Unable to cause a switchover to the recovery mode", 85, 3},
        {"no threshold event", [](ResilientFirmware& f) { f.changes[kEngaged].events = {ekl::kOnlineSpareEngaged}; },
         "Unable to cause a switchover to the recovery mode", 86, 6},
        {"spare not engaged",
         [](ResilientFirmware& f) { f.changes[kEngaged].events = {ekl::kCorrectableThresholdExceeded}; },
         "Unable to cause a switchover to the recovery mode", 86, 6},
        {"status withdrawn after the injection",
         [](ResilientFirmware& f) { f.changes[kEngaged].records[StatusRecord()] = std::nullopt; },
         "Driver did not process command", 75, 7},
        {"no DIMM error", [](ResilientFirmware& f) { SetDimm(f.changes[kEngaged].records, 1, resmem::kDimmInUse); },
         "Unexpected memory DIMM status", 84, 6},
        {"switchover never completes", [](ResilientFirmware& f) { f.changes[kSwitched].events.clear(); },
         "Unable to cause a switchover to the recovery mode", 86, 9},
        {"spare DIMM not taken in",
         [](ResilientFirmware& f) { SetDimm(f.changes[kSwitched].records, 4, resmem::kDimmNotInUse); },
         "Unexpected memory DIMM status", 84, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Play(OnlineSpareFirmware(), c.change);
        EXPECT_EQ(Run(memxml::zelolsTest).title, c.title);
        EXPECT_EQ(TestNamed(memxml::zelolsTest).GetErrorCode(), c.code);
        EXPECT_EQ(host.Questions(), std::vector<std::string>(kPrompts.begin(), kPrompts.begin() + c.questions));
    }
}

TEST_F(OnlineSpare, DescribesARefusedInjectionByItsStatus) {
    const struct {
        int result;
        const char* description;
    } cases[] = {
        {kInjectionNotTaken,
         "Driver pass through request for TLQ call failed\nDriver filename = rvkasm2.sys\n"
         "Driver description = Corvane Stravon Omdra Advanced System Management Controller"},
        {7, "TLQ call AX=0x0212 (Test DIMM Error Injection Ctrl) status\nExpected status = (0)\nReceived status = (7)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        ResilientFirmware firmware = OnlineSpareFirmware();
        firmware.injectionResult = c.result;
        Play(firmware);
        EXPECT_THAT(Run(memxml::zelolsTest).description, testing::HasSubstr(c.description));
    }
}

TEST_F(OnlineSpare, OnLinuxStopsAfterItsConfigurationPrompts) {
    Play(OnlineSpareFirmware());
    EXPECT_EQ(RunWithoutPlatformLayer(memxml::zelolsTest).title, "Driver did not process command");
    EXPECT_EQ(host.timeline, (std::vector<std::string>{"0%", "0%", kPrompts[0], kPrompts[1], "100%"}));
}

}  // namespace
}  // namespace memory_test
