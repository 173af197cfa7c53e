// The simulated resilient-memory driver's management event log and the firmware's error
// injection, whose changes fall due as the machine's clock passes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/hardware.h"
#include "host/machine/simulated/simulated_machine.h"
#include "host/timing.h"
#include "machine_test_support.h"

namespace {

using machine_test::ExpectRefused;

// Gives the first byte of the status record, or nothing when the driver answers none, so that a
// missing record is not mistaken for a status of 0.
std::optional<uint8_t> SubsystemStatus() {
    _RESMEM_STATUS record{};
    if (!dvmGetResMemStatus(&record)) return std::nullopt;
    return record.bytes[0];
}

using SimulatedInjection = machine_test::SimulatedMachineTest;

TEST_F(SimulatedInjection, ChangesTheRecordsAndTheLogAsTheClockPasses) {
    host::SimulatedMachine& machine = Install(R"(<machine health="1"><resilientMemory>
        <record kind="status" data="07"/>
        <record kind="cartridge" cartridge="1" data="00 00 00 00 02"/>
        <event class="3" code="2"/>
        <injection>
          <event class="3" code="1" after="1000"/>
          <record kind="status" data="08" after="1000"/>
          <record kind="status" data="09" after="5000"/>
          <record kind="cartridge" cartridge="1" after="5000"/>
        </injection>
      </resilientMemory></machine>)");
    EXPECT_TRUE(machine.HasManagementEvent(3, 2));
    EXPECT_FALSE(machine.HasManagementEvent(3, 1));
    // The after times count from the injection and not from the installation: this wait passes
    // both 1000 and 5000, and the status is still 7.
    SleepMS(10000);  // nothing changes before the injection
    EXPECT_EQ(SubsystemStatus(), 7);

    // An injection without a result attribute returns 0. Its changes wait for their times, so the
    // status read right behind it is the old one.
    EXPECT_EQ(machine.InjectMemoryErrors(), 0);
    EXPECT_EQ(SubsystemStatus(), 7);
    // A change is due once its full time has passed, so exactly 1000 ms is enough for status 08
    // and event 3/1.
    SleepMS(1000);
    EXPECT_EQ(SubsystemStatus(), 8);
    EXPECT_TRUE(machine.HasManagementEvent(3, 1));
    EXPECT_FALSE(machine.HasManagementEvent(4, 1));

    // A second injection starts nothing again.
    EXPECT_EQ(machine.InjectMemoryErrors(), 0);
    // 1000 + 4000 ms after the first injection, status 09 is due. Had the second call restarted
    // the times, only 4000 ms would have passed and the status would still be 8.
    SleepMS(4000);
    EXPECT_EQ(SubsystemStatus(), 9);
    _RESMEM_CART_STATUS cartridge{};
    // The injected cartridge record carries no data, which takes the existing record away when it
    // falls due.
    EXPECT_FALSE(dvmGetResMemCartStatus(&cartridge, 1));
}

TEST_F(SimulatedInjection, IsTakenOnlyByALoadedDriverThatOffersIt) {
    // A result is read as signed decimal or as hexadecimal, 0x11 giving 17. Without an injection
    // element, or with health="0", there is no result at all rather than an error code.
    const struct {
        const char* description;
        std::optional<int> result;
    } cases[] = {
        {R"(<machine health="1"><resilientMemory><injection result="-2"/></resilientMemory></machine>)", -2},
        {R"(<machine health="1"><resilientMemory><injection result="0x11"/></resilientMemory></machine>)", 17},
        {R"(<machine health="1"><resilientMemory/></machine>)", std::nullopt},
        {R"(<machine health="0"><resilientMemory><injection/><event class="3" code="1"/></resilientMemory></machine>)",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        host::SimulatedMachine& machine = Install(c.description);
        EXPECT_EQ(machine.InjectMemoryErrors(), c.result);
        // The last description does list event 3/1, so this also shows that the log of a driver
        // that is not loaded holds nothing.
        EXPECT_FALSE(machine.HasManagementEvent(3, 1));
    }

    // A refused injection changes nothing.
    host::SimulatedMachine& machine = Install(R"(<machine health="1"><resilientMemory>
        <injection result="1"><record kind="status" data="08"/></injection></resilientMemory></machine>)");
    // The nonzero result reaches the caller, while the status record inside the injection stays
    // out of the driver's answers.
    EXPECT_EQ(machine.InjectMemoryErrors(), 1);
    EXPECT_EQ(SubsystemStatus(), std::nullopt);
}

TEST_F(SimulatedInjection, FaultsNameTheElement) {
    // A repeated element is named with its position, as in injection[2]. The attribute after is
    // refused on an event outside an injection, and inside one an event still needs its code.
    const struct {
        const char* description;
        const char* place;
        const char* problem;
    } cases[] = {
        {R"(<resilientMemory><injection/><injection/></resilientMemory>)",
         "machine/resilientMemory/injection[2]:", "one error injection"},
        {R"(<resilientMemory><injection result="-x"/></resilientMemory>)",
         "machine/resilientMemory/injection:", "result"},
        {R"(<resilientMemory><injection><dimm/></injection></resilientMemory>)",
         "machine/resilientMemory/injection/dimm:", "unknown element"},
        {R"(<resilientMemory><event class="3" code="1" after="5"/></resilientMemory>)",
         "machine/resilientMemory/event:", "after"},
        {R"(<resilientMemory><injection><event class="3" after="5"/></injection></resilientMemory>)",
         "machine/resilientMemory/injection/event:", "code"},
    };
    for (const auto& c : cases)
        ExpectRefused(directory, std::string("<machine>") + c.description + "</machine>", c.place, c.problem);
}

}  // namespace
