// Which tests the total memory device offers on a machine, and the order in which they attach.
#pragma once

#include <vector>

/// Every kind of test that the total memory device can carry.
enum class MemoryTestKind {
    addressTest,
    randomAddressTest,
    readTest,
    marchTest,
    noiseTest,
    walkTest,
    eccTest,
    onlineSpareTest,
    mirroredTest,
    raidTest,
    selfTest,
    spdErrorCountIpmiTest,
    spdErrorCountRomTest,
    bitErrorTest,
    dimmTemperatureTest,
    ledPanelTest,
};

/// What the choice of tests depends on.
struct MachineTestFacts {
    /// A catalog lists what a machine could offer, not what this one has.
    bool catalog = false;
    bool factory = false;
    /// Outside a catalog: the DIMMs' SPD is collected through the resilient-memory driver.
    bool healthDriverCollection = false;
    /// The resilient-memory driver counts the cards and DIMMs, or the memory is DDR3: the SPD
    /// error logs are then reached through the management controller.
    bool managedSpdErrorLogs = false;
    /// Some memory device is wider than its data: the memory has check bits.
    bool eccMemory = false;
    /// The firmware holds an armed self test, and the machine is not only being surveyed.
    bool selfTestArmed = false;
    bool ledPanelFound = false;
};

/// The tests on offer in the order they attach. A kind may come twice: the later one replaces the
/// earlier, which still leaves its description in the identification.
std::vector<MemoryTestKind> OfferedTests(const MachineTestFacts& machine);
