// A memory LED panel behind one byte register in PCI configuration space, wired as the panels
// of that kind are. The register reads back what was last written to it. When its bit 7 rises,
// the latch that bits 5 and 4 select takes bits 3 to 0. Latches 1 to 3 light an LED for each
// bit where one is fitted; latch 0 drives three two-colour LEDs through a decoder, whose bits 1
// and 0 give the colour (1 green, 2 amber) and bits 3 and 2 which of the three is lit.
#pragma once

#include <array>
#include <cstdint>

#include "host/machine/simulated/led_record.h"

namespace host {

class SimulatedPciLedPanel {
public:
    /// The panel behind function 1 of the device on bus 0. The register powers up holding
    /// powerUp, whose latch holds its LED bits; the other latches are dark.
    SimulatedPciLedPanel(int device, uint8_t powerUp);

    uint8_t Read() const { return mRegister; }
    void Write(uint8_t value);
    LedPanelSighting Look() { return mRecord.Look(); }
    void Pass(unsigned int milliseconds) { mRecord.Pass(milliseconds); }

    static constexpr int kLatches = 4;

private:
    LedPicture Picture() const;

    uint8_t mRegister;
    std::array<uint8_t, kLatches> mLatches;
    LedRecord mRecord;  // after the latches, whose picture it starts from
};

}  // namespace host
