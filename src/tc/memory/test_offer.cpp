#include "memory/test_offer.h"

namespace {

using enum MemoryTestKind;

void AddSpdErrorCountTest(std::vector<MemoryTestKind>& tests, const MachineTestFacts& machine) {
    tests.push_back(machine.managedSpdErrorLogs ? spdErrorCountIpmiTest : spdErrorCountRomTest);
}

}  // namespace

std::vector<MemoryTestKind> OfferedTests(const MachineTestFacts& machine) {
    std::vector<MemoryTestKind> tests{addressTest, randomAddressTest, readTest, marchTest, noiseTest, walkTest};
    if (machine.catalog) {
        tests.insert(tests.end(), {eccTest, onlineSpareTest, mirroredTest, raidTest, selfTest});
        AddSpdErrorCountTest(tests, machine);
        tests.insert(tests.end(), {bitErrorTest, dimmTemperatureTest});
    } else {
        // The logged-error tests read what the resilient-memory driver keeps; when the SPD comes
        // through the management controller instead, none of them can run.
        if (machine.healthDriverCollection) {
            tests.push_back(bitErrorTest);
            if (machine.managedSpdErrorLogs) tests.push_back(dimmTemperatureTest);
            AddSpdErrorCountTest(tests, machine);
        }
        if (machine.eccMemory) tests.push_back(eccTest);
    }
    if (machine.selfTestArmed) tests.push_back(selfTest);
    if (machine.factory && (machine.catalog || machine.ledPanelFound)) tests.push_back(ledPanelTest);
    return tests;
}
