// The RAID memory test: the configuration check alone.
#include "memory/protection/zel_raid_test.h"

#include "host/text.h"
#include "memory/memxml.h"

ClassRegistrar<ZelRaidTest> ZelRaidTestClassRegistrar;

ZelRaidTest::ZelRaidTest(TotalMemoryDevice* device) : Stored(memxml::zelraidTest, device) {
    caption = Translate("ZEL RAID Mode test");
    description = Translate("This test verifies the RAID mode of the Zelguard feature.");
}

bool ZelRaidTest::DoRun(const XmlObject&) {
    return RunChecks([this] {
        if (HealthDriverLoaded()) SystemIsConfiguredForZELRAID();
    });
}

// Every DIMM of the cartridge carries the stripes and their parity, so all four are in use and
// the memory runs with its XOR engine active.
bool ZelRaidTest::SystemIsConfiguredForZELRAID() {
    return SystemIsConfiguredFor(
        {resmem::kRaidConfigured,
         kRaidNotConfigured,
         resmem::kXorActiveNoFaults,
         resmem::kCartridgeRaid,
         {{1, resmem::kDimmInUse}, {2, resmem::kDimmInUse}, {3, resmem::kDimmInUse}, {4, resmem::kDimmInUse}}});
}
