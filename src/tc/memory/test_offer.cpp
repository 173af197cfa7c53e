#include "memory/test_offer.h"

namespace {

using enum MemoryTestKind;

void AddSpdErrorCountTest(std::vector<MemoryTestKind>& tests, const MachineTestFacts& machine) {
    tests.push_back(machine.managedSpdErrorLogs ? spdErrorCountIpmiTest : spdErrorCountRomTest);
}

}  // namespace

std::vector<MemoryTestKind> OfferedTests(OfferStage stage, const MachineTestFacts& machine) {
    std::vector<MemoryTestKind> tests;
    switch (stage) {
        case OfferStage::opening:
            // The read test compares nothing: where no memory error can be seen, it judges nothing.
            tests = {addressTest, randomAddressTest};
            if (machine.catalog || machine.memoryErrorsSeen) tests.push_back(readTest);
            tests.insert(tests.end(), {marchTest, noiseTest, walkTest});
            break;
        case OfferStage::catalog:
            if (!machine.catalog) break;
            tests = {eccTest, onlineSpareTest, mirroredTest, raidTest, selfTest};
            AddSpdErrorCountTest(tests, machine);
            tests.insert(tests.end(), {bitErrorTest, dimmTemperatureTest});
            break;
        case OfferStage::spdCollection:
            // The logged-error tests read what the resilient-memory driver keeps; when the SPD comes
            // through the management controller instead, none of them can run.
            if (machine.catalog || !machine.healthDriverCollection) break;
            tests.push_back(bitErrorTest);
            if (machine.managedSpdErrorLogs) tests.push_back(dimmTemperatureTest);
            AddSpdErrorCountTest(tests, machine);
            break;
        case OfferStage::installedMemory:
            if (!machine.catalog && machine.eccMemory && (machine.memoryErrorsSeen || machine.eventLog))
                tests.push_back(eccTest);
            break;
        case OfferStage::closing:
            // A catalog offers the self test already, and describes each test once.
            if (machine.selfTestArmed && !machine.catalog) tests.push_back(selfTest);
            if (machine.factory && (machine.catalog || machine.ledPanelFound)) tests.push_back(ledPanelTest);
            break;
    }
    return tests;
}
