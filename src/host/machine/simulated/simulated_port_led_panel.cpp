/*
 * Holds one byte for each port and rebuilds the whole 32-LED picture from them after each write.
 * Read and Write index the banks without a range check, so the port must be one that Decodes
 * accepts.
 */
#include "host/machine/simulated/simulated_port_led_panel.h"

#include <string>
#include <vector>

#include "host/text.h"

namespace host {

namespace {

constexpr int kLedsPerBank = 8;
constexpr int kLeds = SimulatedPortLedPanel::kBanks * kLedsPerBank;

}  // namespace

SimulatedPortLedPanel::SimulatedPortLedPanel(const std::array<uint8_t, kBanks>& powerUp)
    : mBanks(powerUp),
      mRecord(strprintf("LED panel at ports 0x%X-0x%X", kFirstPort, kFirstPort + kBanks - 1),
              std::vector<std::string>(kLeds, "Amber"), Picture(), kLedsPerBank) {}

void SimulatedPortLedPanel::Write(uint16_t port, uint8_t value) {
    mBanks[port - kFirstPort] = value;
    mRecord.Show(Picture());
}

// Bank by bank, bit 0 first.
LedPicture SimulatedPortLedPanel::Picture() const {
    // An LED's index is its bank times 8 plus its bit: 0x04 at port 0xC01 lights index 10.
    LedPicture picture;
    for (const uint8_t bank : mBanks) {
        for (int led = 0; led < kLedsPerBank; ++led) picture.push_back((bank >> led & 1) != 0);
    }
    return picture;
}

}  // namespace host
