/*
 * Runs DimmTemperatureTest on simulated machines whose modules carry a raw sensor word, and checks
 * the verdict, the error texts, the output and the use of I2C channels. Install turns a list of
 * modules into both memory records and a machine description, then adds a new test to the device;
 * Run executes it and returns the outcome. Records and description must agree on channel and
 * address, because the test finds modules through the records and reads sensors from the machine.
 * The last test takes complete machine descriptions instead and identifies the device from them.
 */
#include "memory/dimm/dimm_temperature_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/text.h"
#include "memory/support/dimm_bench.h"

namespace {

using dimm_bench::Outcome;
using dimm_bench::SpdData;
using testing::HasSubstr;

constexpr char kOutOfRange[] = "Error DIMM Temperature out of range";
constexpr char kNoneRead[] = "No DIMM temperature sensor could be read";

/// A module behind the board controller; without a sensor word it has no thermal sensor.
struct Module {
    int board;
    int dimm;
    uint8_t channel;
    // The address of the module's EEPROM. Messages show the sensor's own address, which shares the
    // low digit: 0xA0 gives 30 and 0xA2 gives 32.
    uint8_t address;
    // In sixteenths of a degree, with bit 12 as the sign: 0x01F0 is 496 / 16 = 31 degrees.
    std::optional<uint16_t> sensorWord;
};

class DimmTemperature : public dimm_bench::Bench {
protected:
    /// The modules on a machine whose board controller has channels 0 to 3, and the device's test.
    ::Test& Install(const std::vector<Module>& modules, const std::string& machineAttributes = "",
                    const std::string& machineElements = "") {
        // Tests call Install repeatedly in a loop, so records of the previous case have to go
        // first.
        ClearRecords();
        // Four channels are numbered 0 to 3, so a module placed on channel 9 makes the opening
        // fail.
        std::string elements = "<boardController channels='4'/>" + machineElements;
        for (const Module& module : modules) {
            elements += strprintf("<eeprom board='%d' dimm='%d' i2cChannel='%u' i2cAddress='0x%02X' ", module.board,
                                  module.dimm, static_cast<unsigned int>(module.channel),
                                  static_cast<unsigned int>(module.address));
            // Without a word the attribute is left out altogether; a word of 0 would be a sensor
            // that answers 0 degrees.
            if (module.sensorWord)
                elements += strprintf("thermalSensor='0x%04X' ", static_cast<unsigned int>(*module.sensorWord));
            elements += "data='" + SpdData(dimm_bench::kDdr3) + "'/>";
            AddRecord(module.board, module.dimm, strprintf("PROC %d DIMM %d", module.board, module.dimm),
                      module.channel, module.address);
        }
        Describe(machineAttributes, elements);
        auto* test = new DimmTemperatureTest(&device);
        device.AddTest(test);
        return *test;
    }
    ::Test& InstallOne(uint16_t sensorWord) { return Install({{1, 1, 3, 0xA0, sensorWord}}); }
};

TEST_F(DimmTemperature, JudgesWholeDegreesAgainstBothLimits) {
    // Both limits belong to the range, 20 to 90 by default. 0x05A0 is 1440 / 16 = 90 and passes,
    // while 0x05B0 is 91 and fails. 0xE190 has the top three bits set, which are not part of the
    // temperature, and reads as 25 like 0x0190. 0x1FF8 is negative and lies below the range.
    const struct {
        uint16_t sensorWord;
        const char* state;
    } cases[] = {{0x0190, "passed"}, {0x05A0, "passed"}, {0x05B0, "failed"}, {0xE190, "passed"}, {0x1FF8, "failed"}};
    for (const auto& c : cases) EXPECT_EQ(Run(InstallOne(c.sensorWord)).state, c.state) << std::hex << c.sensorWord;
}

TEST_F(DimmTemperature, ComparesTheWholeLimit) {
    // A limit cut to eight bits would turn 276 into 276 - 256 = 20 and fail a module at 95
    // degrees. The last row shows that a maximum of 0 is a real limit and not a missing one, and
    // the first that a reading equal to the minimum passes.
    const struct {
        const char* limits;
        uint16_t sensorWord;
        const char* state;
    } cases[] = {
        {"VerifyDimmTempMin='0'", 0x0000, "passed"},
        {"VerifyDimmTempMax='276'", 0x05F0, "passed"},  // 95 degrees, no limit of 20
        {"VerifyDimmTempMin='276' VerifyDimmTempMax='300'", 0x05F0, "failed"},
        {"VerifyDimmTempMin='0' VerifyDimmTempMax='0'", 0x0010, "failed"},  // 1 degree
    };
    for (const auto& c : cases) EXPECT_EQ(Run(InstallOne(c.sensorWord), c.limits).state, c.state) << c.limits;
}

TEST_F(DimmTemperature, NamesTheModuleTheRangeAndTheSensor) {
    // 0x1FF8 is -8 sixteenths, half a degree below zero, and is shown as -1: fractions are rounded
    // down, not towards zero. Bus 03 is the channel that InstallOne uses.
    const struct {
        uint16_t sensorWord;
        const char* description;
    } cases[] = {
        {0x05F0,
         ", : DIMM = PROC 1 DIMM 1, expected temperature range 20 - 90, actual temperature 95 - Bus:Address 03:30, "},
        {0x1FF8, "actual temperature -1 - Bus:Address 03:30, "},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(InstallOne(c.sensorWord));
        EXPECT_EQ(outcome.errorTitle, kOutOfRange);
        EXPECT_THAT(outcome.errorDescription, HasSubstr(c.description));
    }
}

TEST_F(DimmTemperature, LeavesOutASensorThatDoesNotAnswer) {
    ::Test& quiet = Install({{1, 1, 1, 0xA0, std::nullopt}, {1, 2, 1, 0xA2, 0x01F0}});
    const Outcome passed = Run(quiet);
    // One sensor within range is enough to pass; the silent one is only mentioned in the output.
    EXPECT_EQ(passed.state, "passed");
    EXPECT_THAT(passed.output, HasSubstr("DIMM = PROC 1 DIMM 1, no temperature sensor answered"));
    EXPECT_THAT(passed.output, HasSubstr("DIMM = PROC 1 DIMM 2, actual temperature 31"));

    // The walk goes on past it to a module that is too hot.
    const Outcome failed = Run(Install({{1, 1, 1, 0xA0, std::nullopt}, {1, 2, 1, 0xA2, 0x05F0}}));
    EXPECT_EQ(failed.state, "failed");
    EXPECT_THAT(failed.errorDescription, HasSubstr("DIMM = PROC 1 DIMM 2,"));
}

TEST_F(DimmTemperature, GivesTheChannelBackOnEveryWayOut) {
    const struct {
        const char* what;
        std::vector<Module> modules;
        const char* title;  // empty when the run passes
        // Counts successful openings only: the refused channel 9 adds nothing, so those cases
        // expect 1 for the module before it.
        int openings;
    } cases[] = {
        {"a pass", {{1, 1, 1, 0xA0, 0x01F0}, {1, 2, 2, 0xA2, 0x01F0}}, "", 2},
        {"a sensor out of range", {{1, 1, 1, 0xA0, 0x01F0}, {1, 2, 2, 0xA2, 0x05F0}}, kOutOfRange, 2},
        {"a sensor that does not answer", {{1, 1, 1, 0xA0, std::nullopt}}, kNoneRead, 1},
        {"a channel the controller lacks",
         {{1, 1, 1, 0xA0, 0x01F0}, {1, 2, 9, 0xA0, 0x01F0}},
         "Failed to open I2C Controller Channel",
         1},
        // The module out of range is the news, whatever the walk met after it.
        {"a sensor out of range before a channel the controller lacks",
         {{1, 1, 1, 0xA0, 0x05F0}, {1, 2, 9, 0xA0, 0x01F0}},
         kOutOfRange,
         1},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(Install(c.modules));
        EXPECT_EQ(outcome.state, *c.title == '\0' ? "passed" : "failed") << c.what;
        EXPECT_EQ(outcome.errorTitle, c.title) << c.what;
        // The expected numbers hold for one case each, so the count has to start anew with every
        // Install.
        EXPECT_EQ(machine->I2cChannelOpenings(), c.openings) << c.what;
        // A channel still open here would mean that this way out of the test kept it.
        EXPECT_TRUE(machine->OpenI2cChannels().empty()) << c.what;
    }
}

// The board controller numbers its channels from 0. A module without an address is named but
// not judged; an empty socket is left out.
TEST_F(DimmTemperature, JudgesEveryModuleWithAnAddressOnAnyChannel) {
    // Modules 2 and 3 carry a word for 95 degrees in both cases. The second case can therefore
    // pass only if neither of them is judged.
    const struct {
        uint16_t channel0Word;
        const char* state;
        const char* title;
    } cases[] = {{0x05F0, "failed", kOutOfRange}, {0x01F0, "passed", ""}};
    for (const auto& c : cases) {
        ::Test& test = Install({{1, 1, 0, 0xA0, c.channel0Word}, {1, 2, 1, 0xA2, 0x05F0}, {1, 3, 1, 0xA4, 0x05F0}});
        // Changed in the records alone, after Install: the machine still has the sensor, but the
        // test no longer knows where to look.
        component.pMemDevices[1]->i2cAddress = 0;
        component.pMemDevices[2]->sizeK = 0;
        const Outcome outcome = Run(test);
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.errorTitle, c.title);
        // Only channel 0 is opened. Channel 1 serves just the module without an address and the
        // empty socket, and neither is a reason to open it.
        EXPECT_EQ(machine->I2cChannelOpenings(), 1);
        if (outcome.state == "failed") {
            EXPECT_THAT(outcome.errorDescription, HasSubstr("DIMM = PROC 1 DIMM 1, "));
        } else {
            // The whole output is compared, which also shows that the empty socket has no line.
            EXPECT_EQ(outcome.output,
                      "DIMM = PROC 1 DIMM 1, actual temperature 31 - Bus:Address 00:30\n"
                      "DIMM = PROC 1 DIMM 2, no I2C address known\n");
        }
    }
}

TEST_F(DimmTemperature, DoesNotPassWithoutJudgingAModule) {
    ::Test& test = Install({{1, 1, 0, 0xA0, 0x01F0}, {1, 2, 1, 0xA2, std::nullopt}});
    // Now the module with a working sensor has no address, and the one with an address has no
    // sensor, so nothing is left to judge.
    component.pMemDevices[0]->i2cAddress = 0;
    const Outcome outcome = Run(test);
    EXPECT_EQ(outcome.state, "failed");
    EXPECT_EQ(outcome.errorTitle, kNoneRead);
    EXPECT_EQ(outcome.output,
              "DIMM = PROC 1 DIMM 1, no I2C address known\n"
              "DIMM = PROC 1 DIMM 2, no temperature sensor answered\n");
}

TEST_F(DimmTemperature, WalksTheBoardsThatTheDriverCounts) {
    // Only the module on board 2 is too hot, at 95 degrees, so a failed run shows that the walk
    // reached that board.
    const std::vector<Module> hotOnBoard2 = {{1, 1, 1, 0xA0, 0x01F0}, {2, 1, 2, 0xA0, 0x05F0}};
    // Cards are counted from 0 and boards from 1: one card from 0 covers board 1, two cover boards
    // 1 and 2. A count of 0 DIMMs is treated like no counts at all.
    const struct {
        const char* driver;
        const char* state;
    } cases[] = {
        {"<resilientMemory/>", "failed"},  // no counts: the system board and cards up to 32
        {"<resilientMemory cards='1' dimms='4' first='0'/>", "passed"},  // card 0 alone: board 1
        {"<resilientMemory cards='2' dimms='4' first='0'/>", "failed"},
        {"<resilientMemory cards='1' dimms='0' first='0'/>", "failed"},  // no DIMMs: cards up to 32
    };
    for (const auto& c : cases) EXPECT_EQ(Run(Install(hotOnBoard2, "health='1'", c.driver)).state, c.state) << c.driver;

    const Outcome boardOne =
        Run(Install(hotOnBoard2, "health='1'", "<resilientMemory cards='1' dimms='4' first='0'/>"));
    // A module left out this way is not dropped silently but named, even though the run passes.
    EXPECT_THAT(boardOne.output, HasSubstr("DIMM = PROC 2 DIMM 1, not on a board that the driver counts\n"));
}

TEST_F(DimmTemperature, FailsWithoutABoardController) {
    Describe("", "");
    // The record has a usable address, so the missing controller is the only thing that can fail
    // the run.
    AddRecord(1, 1, "PROC 1 DIMM 1", 1, 0xA0);
    auto* test = new DimmTemperatureTest(&device);
    device.AddTest(test);
    const Outcome outcome = Run(*test);
    EXPECT_EQ(outcome.state, "failed");
    EXPECT_EQ(outcome.errorTitle, "Failed to secure I2C Controller");
}

TEST_F(DimmTemperature, SurvivesTheStateFile) {
    dimm_bench::ExpectStoredWithItsFailureCode<DimmTemperatureTest>("DimmTemperatureTest");
}

TEST_F(DimmTemperature, PassesOnTheServerAndNamesTheHotModules) {
    Load(QUENLAR_MACHINES_DIR "/server.xml");
    TotalMemoryDevice& server = Identify();
    server.AddTest(new DimmTemperatureTest(&server));
    const Outcome healthy = Run(*server.Tests().back());
    EXPECT_EQ(healthy.state, "passed");
    EXPECT_EQ(healthy.output,
              "DIMM = PROC 1 DIMM 1, actual temperature 31 - Bus:Address 00:30\n"
              "DIMM = PROC 1 DIMM 2, actual temperature 30 - Bus:Address 00:32\n"
              "DIMM = PROC 2 DIMM 1, actual temperature 33 - Bus:Address 01:30\n"
              "DIMM = PROC 2 DIMM 2, actual temperature 32 - Bus:Address 01:32\n");

    // The first processor's modules sit on the board controller's channel 0.
    DescribeWhole(
        dimm_bench::Replaced(dimm_bench::ServerDescription(), "thermalSensor=\"0x01F0\"", "thermalSensor=\"0x05F0\""));
    // The new description needs a device identified from it, and that device needs a test of its
    // own.
    TotalMemoryDevice& hotServer = Identify();
    hotServer.AddTest(new DimmTemperatureTest(&hotServer));
    const Outcome hotProc1 = Run(*hotServer.Tests().back());
    EXPECT_EQ(hotProc1.errorTitle, kOutOfRange);
    EXPECT_THAT(hotProc1.errorDescription, HasSubstr("DIMM = PROC 1 DIMM 1, "));
    // A hot module does not end the walk: the others are read and shown too.
    EXPECT_EQ(hotProc1.output,
              "DIMM = PROC 1 DIMM 1, actual temperature 95 - Bus:Address 00:30\n"
              "DIMM = PROC 1 DIMM 2, actual temperature 30 - Bus:Address 00:32\n"
              "DIMM = PROC 2 DIMM 1, actual temperature 33 - Bus:Address 01:30\n"
              "DIMM = PROC 2 DIMM 2, actual temperature 32 - Bus:Address 01:32\n");

    Load(QUENLAR_MACHINES_DIR "/faulty-server.xml");
    TotalMemoryDevice& faulty = Identify();
    faulty.AddTest(new DimmTemperatureTest(&faulty));
    const Outcome hot = Run(*faulty.Tests().back());
    EXPECT_EQ(hot.errorTitle, kOutOfRange);
    EXPECT_THAT(hot.errorDescription, HasSubstr("DIMM = PROC 2 DIMM 2,"));
}

}  // namespace
