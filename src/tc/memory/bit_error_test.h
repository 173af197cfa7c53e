// The bit error test: the single-bit and multi-bit errors that the DIMMs have recorded in the
// error logs of their own SPD.
#pragma once

#include "framework/test.h"
#include "host/xml.h"

class TotalMemoryDevice;

/// Fails when a DIMM whose SPD can be read keeps an error log there that records a single-bit
/// threshold or a multi-bit error, and when no DIMM's SPD can be read; it does not exercise the
/// memory.
class BitErrorTest : public Stored<BitErrorTest, Test> {
public:
    BitErrorTest() = default;
    explicit BitErrorTest(TotalMemoryDevice* device);

    const char* GetRealClassName() const override { return "BitErrorTest"; }
    bool LocksDevice() override { return true; }
    void SetParameters() override;
    bool DoRun(const XmlObject& command) override;
};
