// The test of online spare memory. Cartridge 1 runs on DIMMs 1 and 2 with DIMMs 3 and 4 as its
// spare bank; the test has the firmware inject errors into a DIMM in use and follows the
// switchover to the spare bank, through the platform layer, with the operator acknowledging
// each step.
#pragma once

#include "memory/protection/zel_test.h"

class ZelOlsTest : public Stored<ZelOlsTest, ZelTest> {
public:
    explicit ZelOlsTest(TotalMemoryDevice* device);
    ZelOlsTest() = default;

    const char* GetRealClassName() const override { return "ZelOlsTest"; }
    bool DoRun(const XmlObject& command) override;

    bool SystemIsConfiguredForZELOLS();
    /// True once the firmware took the injection; throws when it did not.
    bool CauseASwitchoverToOLS();
    bool VerifySwitchoverToOLSInitiated(resmem::RecordBuffer& buffer);
    bool VerifySwitchoverToOLSFinished(resmem::RecordBuffer& buffer);
    [[noreturn]] void SendTestFailedMsgForUnableToCauseSwitchover(int expected, int received);

private:
    void ExpectEvent(uint16_t code);
    bool EventLogged(uint16_t code);
};
