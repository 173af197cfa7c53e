// The test of RAID memory: it checks that the firmware has cartridge 1 configured for RAID, with
// the operator acknowledging before and after.
#pragma once

#include "memory/protection/zel_test.h"

class ZelRaidTest : public Stored<ZelRaidTest, ZelTest> {
public:
    explicit ZelRaidTest(TotalMemoryDevice* device);
    ZelRaidTest() = default;

    const char* GetRealClassName() const override { return "ZelRaidTest"; }
    bool DoRun(const XmlObject& command) override;

    bool SystemIsConfiguredForZELRAID();
};
