// The memory LED panel behind four I/O ports, 0xC00 to 0xC03: each port a bank of eight amber
// LEDs, one a bit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "memory/dimm/memory_led_panel.h"

/// The panel has one colour, so it shows any colour asked for in amber.
class VelmorLedPanel : public MemoryLedPanel {
public:
    static constexpr int kBanks = 4;

    void SaveState() override;
    void RestoreState() override;
    void TurnOnAll(const std::string& colour) override;
    void TurnOffAll() override;
    /// Walks the 32 LEDs, bank by bank, and leaves every bank dark.
    void TurnOnInSequence(short milliseconds, const std::string& colour) override;
    /// Amber.
    std::vector<std::string> GetSupportedColors() override;

private:
    std::array<uint8_t, kBanks> mSavedBanks{};
};
