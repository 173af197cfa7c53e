/*
 * Turns writes to one byte register into a picture of thirteen LEDs, lit or dark. Write stores the
 * byte and, on a rising strobe, copies its low four bits into a latch, then hands the record a new
 * picture worked out from all the latches. Colours and Picture walk the same table, so an index
 * means the same LED in both.
 */
#include "host/machine/simulated/simulated_pci_led_panel.h"

#include <string>
#include <vector>

#include "host/text.h"

namespace host {

namespace {

constexpr uint8_t kStrobe = 0x80;
constexpr uint8_t kLatchSelect = 0x30;
constexpr int kLatchShift = 4;
constexpr uint8_t kLatchBits = 0x0F;

// The decoder of latch 0.
constexpr uint8_t kDecodedLed = 0x0C, kDecodedGreen = 0x01, kDecodedAmber = 0x02;
constexpr int kDecodedLedShift = 2;

/// An LED is lit while its latch's bits under mask equal lit.
struct LedWiring {
    const char* colour;
    int latch;
    uint8_t mask;
    uint8_t lit;
};

constexpr LedWiring Bit(const char* colour, int latch, uint8_t bit) {
    return {colour, latch, bit, bit};
}

// The mask covers both select bits and one colour bit. Amber of LED 1 gets mask 0x0E and lit 0x06,
// so 0x06 in latch 0 lights it and 0x0A lights amber of LED 2 instead. A select value of 3 matches
// no entry.
constexpr LedWiring Decoded(const char* colour, uint8_t colourBit, int led) {
    return {colour, 0, static_cast<uint8_t>(kDecodedLed | colourBit),
            static_cast<uint8_t>(led << kDecodedLedShift | colourBit)};
}

constexpr const char* kGreen = "Green";
constexpr const char* kAmber = "Amber";

// In the panel's order. A two-colour LED counts as one LED of each colour.
constexpr LedWiring kLeds[] = {
    Bit(kGreen, 1, 0x01),
    Bit(kGreen, 1, 0x02),
    Bit(kAmber, 1, 0x04),
    Decoded(kGreen, kDecodedGreen, 0),
    Decoded(kAmber, kDecodedAmber, 0),
    Decoded(kGreen, kDecodedGreen, 1),
    Decoded(kAmber, kDecodedAmber, 1),
    Decoded(kGreen, kDecodedGreen, 2),
    Decoded(kAmber, kDecodedAmber, 2),
    Bit(kAmber, 2, 0x02),
    Bit(kAmber, 2, 0x08),
    Bit(kAmber, 3, 0x02),
    Bit(kAmber, 3, 0x08),
};

std::vector<std::string> Colours() {
    std::vector<std::string> colours;
    for (const LedWiring& led : kLeds) colours.emplace_back(led.colour);
    return colours;
}

int SelectedLatch(uint8_t value) {
    return (value & kLatchSelect) >> kLatchShift;
}

// Needs no strobe: 0x25 puts 0x05 into latch 2 although its bit 7 is clear.
std::array<uint8_t, SimulatedPciLedPanel::kLatches> PowerUpLatches(uint8_t powerUp) {
    std::array<uint8_t, SimulatedPciLedPanel::kLatches> latches{};
    latches[SelectedLatch(powerUp)] = powerUp & kLatchBits;
    return latches;
}

}  // namespace

SimulatedPciLedPanel::SimulatedPciLedPanel(int device, uint8_t powerUp)
    : mRegister(powerUp),
      mLatches(PowerUpLatches(powerUp)),
      mRecord(strprintf("LED panel at PCI 0:%02X.1", static_cast<unsigned int>(device)), Colours(), Picture()) {}

void SimulatedPciLedPanel::Write(uint8_t value) {
    // Compares the old bit 7 with the new one, so it must come before mRegister is overwritten.
    // After 0x15, writing 0x95 puts 0x05 into latch 1; writing 0x9A next changes the register
    // alone, because bit 7 was already high.
    const bool strobed = (value & kStrobe) != 0 && (mRegister & kStrobe) == 0;
    mRegister = value;
    if (!strobed) return;
    mLatches[SelectedLatch(value)] = value & kLatchBits;
    mRecord.Show(Picture());
}

LedPicture SimulatedPciLedPanel::Picture() const {
    LedPicture picture;
    for (const LedWiring& led : kLeds) picture.push_back((mLatches[led.latch] & led.mask) == led.lit);
    return picture;
}

}  // namespace host
