/*
 * Checks which memory tests are offered for a set of machine facts, and in what order. Each row of
 * facts goes through OfferedTests stage by stage, the answers are joined in the order of
 * kOfferStages, and the whole vector is compared, so a kind that is missing, repeated or out of
 * place fails its row. The expected lists begin with one of two base lists, with or without the
 * read test, and add further kinds in the order the stages give them. The last test asks the
 * stages singly, which shows where a kind comes from.
 */
#include "memory/test_offer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using enum MemoryTestKind;

const std::vector<MemoryTestKind> kPatternTests{addressTest, randomAddressTest, readTest,
                                                marchTest,   noiseTest,         walkTest};

// The read test compares nothing, and is not offered where no memory error can be seen.
const std::vector<MemoryTestKind> kComparingTests{addressTest, randomAddressTest, marchTest, noiseTest, walkTest};

// The pattern tests go in front because the opening stage offers them, and the comparison is by
// position. With {eccTest} alone the result has seven kinds, the six pattern tests and then
// eccTest; with kComparingTests as the base it has six, without readTest.
std::vector<MemoryTestKind> PatternTestsAnd(const std::vector<MemoryTestKind>& more,
                                            const std::vector<MemoryTestKind>& patternTests = kPatternTests) {
    std::vector<MemoryTestKind> tests = patternTests;
    tests.insert(tests.end(), more.begin(), more.end());
    return tests;
}

// Every stage in its order, as an identification that knew all the facts at once would offer.
std::vector<MemoryTestKind> Offered(const MachineTestFacts& machine) {
    std::vector<MemoryTestKind> tests;
    for (const OfferStage stage : kOfferStages) {
        const std::vector<MemoryTestKind> more = OfferedTests(stage, machine);
        tests.insert(tests.end(), more.begin(), more.end());
    }
    return tests;
}

// Every other fact keeps its default, so a row changes just the facts it names.
MachineTestFacts Catalog() {
    MachineTestFacts machine;
    machine.catalog = true;
    return machine;
}

TEST(TestOffer, CatalogOffersEveryKindWhateverTheMachineHas) {
    // The machine is taken by value: change alters a copy, which lets a row be built inside the
    // table's initializer.
    const auto with = [](MachineTestFacts machine, auto change) {
        change(machine);
        return machine;
    };
    // The expected lists differ in two points only. With managedSpdErrorLogs,
    // spdErrorCountIpmiTest takes the place of spdErrorCountRomTest, and with factory,
    // ledPanelTest comes last, although ledPanelFound is false in that row.
    const struct {
        const char* name;
        MachineTestFacts machine;
        std::vector<MemoryTestKind> tests;
    } cases[] = {
        {"plain", Catalog(),
         PatternTestsAnd({eccTest, onlineSpareTest, mirroredTest, raidTest, selfTest, spdErrorCountRomTest,
                          bitErrorTest, dimmTemperatureTest})},
        // A panel counts only in the factory.
        {"driver, ECC memory and a panel",
         with(Catalog(), [](MachineTestFacts& m) { m.healthDriverCollection = m.eccMemory = m.ledPanelFound = true; }),
         PatternTestsAnd({eccTest, onlineSpareTest, mirroredTest, raidTest, selfTest, spdErrorCountRomTest,
                          bitErrorTest, dimmTemperatureTest})},
        {"managed SPD error logs", with(Catalog(), [](MachineTestFacts& m) { m.managedSpdErrorLogs = true; }),
         PatternTestsAnd({eccTest, onlineSpareTest, mirroredTest, raidTest, selfTest, spdErrorCountIpmiTest,
                          bitErrorTest, dimmTemperatureTest})},
        // The catalog lists the self test once, armed or not.
        {"armed self test, in the factory",
         with(Catalog(), [](MachineTestFacts& m) { m.selfTestArmed = m.factory = true; }),
         PatternTestsAnd({eccTest, onlineSpareTest, mirroredTest, raidTest, selfTest, spdErrorCountRomTest,
                          bitErrorTest, dimmTemperatureTest, ledPanelTest})},
    };
    for (const auto& each : cases) EXPECT_EQ(Offered(each.machine), each.tests) << each.name;
}

TEST(TestOffer, IdentificationOffersWhatTheMachineCanRun) {
    const auto machine = [](auto change) {
        MachineTestFacts facts;
        change(facts);
        return facts;
    };
    // Without the catalog fact a kind has to be earned by the facts, and the order differs from
    // the catalog's: the SPD kinds come before eccTest. The driver with managed SPD error logs,
    // for example, gives the five comparing tests and three SPD kinds, eight in all.
    const struct {
        const char* name;
        MachineTestFacts machine;
        std::vector<MemoryTestKind> tests;
    } cases[] = {
        {"nothing", machine([](MachineTestFacts&) {}), kComparingTests},
        {"memory errors seen", machine([](MachineTestFacts& m) { m.memoryErrorsSeen = true; }), kPatternTests},
        // The counts and DDR3 matter only with the driver.
        {"managed SPD error logs alone", machine([](MachineTestFacts& m) { m.managedSpdErrorLogs = true; }),
         kComparingTests},
        {"resilient-memory driver", machine([](MachineTestFacts& m) { m.healthDriverCollection = true; }),
         PatternTestsAnd({bitErrorTest, spdErrorCountRomTest}, kComparingTests)},
        {"driver and managed SPD error logs",
         machine([](MachineTestFacts& m) { m.healthDriverCollection = m.managedSpdErrorLogs = true; }),
         PatternTestsAnd({bitErrorTest, dimmTemperatureTest, spdErrorCountIpmiTest}, kComparingTests)},
        // The ECC test needs memory with check bits, and something that logs their errors.
        {"ECC memory alone", machine([](MachineTestFacts& m) { m.eccMemory = true; }), kComparingTests},
        {"ECC memory, errors seen", machine([](MachineTestFacts& m) { m.eccMemory = m.memoryErrorsSeen = true; }),
         PatternTestsAnd({eccTest})},
        {"ECC memory and an event log", machine([](MachineTestFacts& m) { m.eccMemory = m.eventLog = true; }),
         PatternTestsAnd({eccTest}, kComparingTests)},
        {"errors seen, no ECC memory", machine([](MachineTestFacts& m) { m.memoryErrorsSeen = m.eventLog = true; }),
         kPatternTests},
        {"armed self test", machine([](MachineTestFacts& m) { m.selfTestArmed = true; }),
         PatternTestsAnd({selfTest}, kComparingTests)},
        {"factory without a panel", machine([](MachineTestFacts& m) { m.factory = true; }), kComparingTests},
        {"panel outside the factory", machine([](MachineTestFacts& m) { m.ledPanelFound = true; }), kComparingTests},
        {"everything", machine([](MachineTestFacts& m) {
             // The catalog fact stays false here, as it would turn the row into a catalog listing.
             // The result is twelve kinds, six pattern tests and six others.
             m.factory = m.healthDriverCollection = m.managedSpdErrorLogs = m.eccMemory = true;
             m.memoryErrorsSeen = m.eventLog = m.selfTestArmed = m.ledPanelFound = true;
         }),
         PatternTestsAnd({bitErrorTest, dimmTemperatureTest, spdErrorCountIpmiTest, eccTest, selfTest, ledPanelTest})},
    };
    for (const auto& each : cases) EXPECT_EQ(Offered(each.machine), each.tests) << each.name;
}

TEST(TestOffer, EachStageOffersItsOwnTests) {
    MachineTestFacts machine;
    // eventLog is left false on purpose of the case: with eccMemory set, memoryErrorsSeen is
    // enough for eccTest.
    machine.factory = machine.healthDriverCollection = machine.managedSpdErrorLogs = machine.eccMemory = true;
    machine.memoryErrorsSeen = machine.selfTestArmed = machine.ledPanelFound = true;
    EXPECT_EQ(OfferedTests(OfferStage::opening, machine), kPatternTests);
    // The catalog stage has nothing to offer while the catalog fact is false, whatever else is
    // set.
    EXPECT_TRUE(OfferedTests(OfferStage::catalog, machine).empty());
    EXPECT_EQ(OfferedTests(OfferStage::spdCollection, machine),
              (std::vector<MemoryTestKind>{bitErrorTest, dimmTemperatureTest, spdErrorCountIpmiTest}));
    EXPECT_EQ(OfferedTests(OfferStage::installedMemory, machine), std::vector<MemoryTestKind>{eccTest});
    EXPECT_EQ(OfferedTests(OfferStage::closing, machine), (std::vector<MemoryTestKind>{selfTest, ledPanelTest}));

    // The same facts with the catalog fact added silence the two stages that offered kinds above.
    // If they still answered, eccTest and the SPD kinds would stand twice in the joined catalog
    // list.
    machine.catalog = true;
    EXPECT_TRUE(OfferedTests(OfferStage::spdCollection, machine).empty());
    EXPECT_TRUE(OfferedTests(OfferStage::installedMemory, machine).empty());
}

}  // namespace
