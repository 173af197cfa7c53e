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
    /// The firmware or the kernel counts memory errors, or the chipset decoder reads the memory
    /// controller: the errors that a run provokes can be seen.
    bool memoryErrorsSeen = false;
    /// The management controller keeps a system event log, which may hold ECC events.
    bool eventLog = false;
    /// The firmware holds an armed self test, and the machine is not only being surveyed.
    bool selfTestArmed = false;
    bool ledPanelFound = false;
};

/// The points of the identification at which tests attach, each listing its tests among what it
/// reports: the pattern tests first, then in a catalog what any machine could offer, in an
/// identification the tests of the SPD error logs once the SPD is collected and the ECC test once
/// the memory is reported, and last in both the self test and the LED panel test.
enum class OfferStage { opening, catalog, spdCollection, installedMemory, closing };
inline constexpr OfferStage kOfferStages[] = {OfferStage::opening, OfferStage::catalog, OfferStage::spdCollection,
                                              OfferStage::installedMemory, OfferStage::closing};

/// The tests on offer at a stage, in the order they attach. Over the stages a kind may come
/// twice: the later one replaces the earlier, which still leaves its description in the
/// identification.
std::vector<MemoryTestKind> OfferedTests(OfferStage stage, const MachineTestFacts& machine);
