// The SPD error-count test that reaches the SPD through the firmware's ROM calls.
#pragma once

#include "memory/dimm/spd_error_count_test.h"

/// Verifies or clears the DIMMs' SPD error logs through ROM calls, in the layout that the
/// device's memory type gives every DIMM.
class SetDimmSPDInfoTest : public Stored<SetDimmSPDInfoTest, SpdErrorCountTest> {
public:
    SetDimmSPDInfoTest() = default;
    explicit SetDimmSPDInfoTest(TotalMemoryDevice* device) : Stored(device) {}

    const char* GetRealClassName() const override { return "SetDimmSPDInfoTest"; }

protected:
    const Reporting& GetReporting() const override;
    const spd::ErrorLogLayout& LogLayout(const _RESMEM_DIMM_CONFIG& record) const override;
    bool WriteLogByte() override;
    std::optional<uint8_t> ReadLogByte() override;
};
