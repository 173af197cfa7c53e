// A memory LED panel of four banks of eight amber LEDs at the I/O ports 0xC00 to 0xC03: each
// port reads back what was last written to it, and each of its bits lights one LED.
#pragma once

#include <array>
#include <cstdint>

#include "host/machine/simulated/led_record.h"

namespace host {

class SimulatedPortLedPanel {
public:
    static constexpr uint16_t kFirstPort = 0xC00;
    static constexpr int kBanks = 4;

    explicit SimulatedPortLedPanel(const std::array<uint8_t, kBanks>& powerUp);

    bool Decodes(uint16_t port) const { return port >= kFirstPort && port < kFirstPort + kBanks; }
    uint8_t Read(uint16_t port) const { return mBanks[port - kFirstPort]; }
    void Write(uint16_t port, uint8_t value);
    LedPanelSighting Look() { return mRecord.Look(); }
    void Pass(unsigned int milliseconds) { mRecord.Pass(milliseconds); }

private:
    LedPicture Picture() const;

    std::array<uint8_t, kBanks> mBanks;
    LedRecord mRecord;  // after the banks, whose picture it starts from
};

}  // namespace host
