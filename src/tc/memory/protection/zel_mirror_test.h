// The test of mirrored memory: the operator flips the board's error-injection switch, and the
// memory must leave its good state and light its error LEDs.
#pragma once

#include "memory/protection/zel_test.h"

class ZelMirrorTest : public Stored<ZelMirrorTest, ZelTest> {
public:
    explicit ZelMirrorTest(TotalMemoryDevice* device);
    ZelMirrorTest() = default;

    const char* GetRealClassName() const override { return "ZelMirrorTest"; }
    bool DoRun(const XmlObject& command) override;

    /// The firmware has mirroring configured, and the mirror is active without DIMM faults.
    bool IsSystemConfiguredForZELMIRROR();
    bool IsSystemMemoryInAGoodState();
    /// An online, mirrored cartridge whose DIMMs are good, or one that is not there.
    bool IsCartGoodOrNotPresent(int cartridge);
    /// A DIMM in use, or a socket left empty.
    bool IsDimmGoodOrNotPresent(int cartridge, int dimm);

private:
    bool OperatorSeesErrorLeds();
};
