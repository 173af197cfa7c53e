// The memory LED panel behind a byte register in PCI configuration space: register 0x8A of
// function 1 of one of four devices on bus 0.
#pragma once

#include <string>
#include <vector>

#include "memory/dimm/memory_led_panel.h"

/// The register's bits 5 and 4 select one of the panel's four LED latches and bits 3 to 0 are
/// that latch's LEDs; a value takes effect when bit 7 pulses. The register reads back the value
/// last written.
class DraskenLedPanel : public MemoryLedPanel {
public:
    explicit DraskenLedPanel(unsigned char device) : mDevice(device) {}

    /// A panel for each device of the four whose register answers, in device order.
    static MemoryLedPanels FindInstalledPanels();

    unsigned char GetLEDState();
    /// Writes the value and pulses bit 7 to latch it: three writes, 30 ms.
    void SetLEDState(unsigned char value);
    /// Lights with on, waits, then switches off with off.
    void FlashSingleLED(short milliseconds, unsigned char on, unsigned char off);

    void SaveState() override;
    void RestoreState() override;
    /// A colour that the panel does not have writes nothing.
    void TurnOnAll(const std::string& colour) override;
    void TurnOffAll() override;
    void TurnOnInSequence(short milliseconds, const std::string& colour) override;
    /// Green, then amber.
    std::vector<std::string> GetSupportedColors() override;

private:
    unsigned char mDevice;
    unsigned char mSavedState = 0;
};
