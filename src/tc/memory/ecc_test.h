// The ECC test: the ECC errors that the system has already logged, as the firmware, the memory
// controller and the management controller's event log hold them.
#pragma once

#include "framework/test.h"
#include "host/xml.h"

class TotalMemoryDevice;

/// Fails on the first logged ECC error, asking the firmware, then the memory controller, then
/// the system event log; it does not exercise the memory.
class EccTest : public Stored<EccTest, Test> {
public:
    EccTest() = default;
    explicit EccTest(TotalMemoryDevice* device);

    const char* GetRealClassName() const override { return "EccTest"; }
    bool LocksDevice() override { return true; }
    void SetParameters() override;
    bool DoRun(const XmlObject& command) override;
};
