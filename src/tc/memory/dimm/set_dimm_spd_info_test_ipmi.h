// The SPD error-count test that reaches the SPD through the management controller.
#pragma once

#include <array>

#include "memory/dimm/spd_error_count_test.h"

/// Verifies or clears the DIMMs' SPD error logs with the management controller's OEM request,
/// in the layout that each DIMM's own SPD gives. Of a status byte only the two low bits count.
class SetDimmSPDInfoTestIpmi : public Stored<SetDimmSPDInfoTestIpmi, SpdErrorCountTest> {
public:
    SetDimmSPDInfoTestIpmi() = default;
    explicit SetDimmSPDInfoTestIpmi(TotalMemoryDevice* device) : Stored(device) {}

    const char* GetRealClassName() const override { return "SetDimmSPDInfoTestIpmi"; }

protected:
    const Reporting& GetReporting() const override;
    const spd::ErrorLogLayout& LogLayout(const _RESMEM_DIMM_CONFIG& record) const override;
    bool WriteLogByte() override;
    std::optional<uint8_t> ReadLogByte() override;
    void TraceMiscompare(uint8_t compared) const override;

private:
    /// The request for the byte in hand; nullopt when the controller did not complete it.
    std::optional<IPMI_CMD_RESPONSE> Request(uint8_t operation) const;

    /// The first data bytes of the last read's response, for its debug line.
    std::array<uint8_t, 4> lastRead{};
};
