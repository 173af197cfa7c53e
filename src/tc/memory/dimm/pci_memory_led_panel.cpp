#include "memory/dimm/pci_memory_led_panel.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "host/hardware.h"
#include "host/timing.h"

namespace {

constexpr int kBus = 0, kFunction = 1, kLedRegister = 0x8A;
constexpr unsigned char kPanelDevices[] = {0x09, 0x0B, 0x0D, 0x0F};
constexpr unsigned char kNothingAnswers = 0xFF;

constexpr unsigned char kStrobe = 0x80;
constexpr unsigned char kLatchSelect = 0x30;
constexpr short kWriteSettleMs = 10;  // the panel needs this long after each write before the next

// Every latch dark.
constexpr unsigned char kAllOff[] = {0x20, 0x30, 0x10, 0x00};

constexpr unsigned char kGreenOn[] = {0x13};
constexpr unsigned char kAmberOn[] = {0x2A, 0x3A, 0x14};
// One LED each, in the order of the walk. Switching one off clears its latch's LED bits.
constexpr unsigned char kGreenWalk[] = {0x11, 0x09, 0x01, 0x05, 0x12};
constexpr unsigned char kAmberWalk[] = {0x22, 0x28, 0x32, 0x38, 0x0A, 0x02, 0x06, 0x14};

struct ColourValues {
    const char* colour;
    std::span<const unsigned char> allOn;
    std::span<const unsigned char> walk;
};

// In the order in which a test shows them.
constexpr ColourValues kColours[] = {
    {MemoryLedPanel::kGreen, kGreenOn, kGreenWalk},
    {MemoryLedPanel::kAmber, kAmberOn, kAmberWalk},
};

const ColourValues* FindColour(const std::string& colour) {
    const auto found = std::find_if(std::begin(kColours), std::end(kColours),
                                    [&](const ColourValues& values) { return colour == values.colour; });
    return found == std::end(kColours) ? nullptr : found;
}

}  // namespace

MemoryLedPanels DraskenLedPanel::FindInstalledPanels() {
    MemoryLedPanels panels;
    for (const unsigned char device : kPanelDevices) {
        auto panel = std::make_unique<DraskenLedPanel>(device);
        if (panel->GetLEDState() != kNothingAnswers) panels.push_back(std::move(panel));
    }
    return panels;
}

unsigned char DraskenLedPanel::GetLEDState() {
    return dvmGetPciConfigBYTE(kBus, mDevice, kFunction, kLedRegister);
}

void DraskenLedPanel::SetLEDState(unsigned char value) {
    for (const unsigned char written : {value, static_cast<unsigned char>(value | kStrobe), value}) {
        dvmSetPciConfigBYTE(kBus, mDevice, kFunction, kLedRegister, written);
        SleepMS(kWriteSettleMs);
    }
}

void DraskenLedPanel::FlashSingleLED(short milliseconds, unsigned char on, unsigned char off) {
    SetLEDState(on);
    SleepMS(milliseconds);
    SetLEDState(off);
}

void DraskenLedPanel::SaveState() {
    mSavedState = GetLEDState();
}

void DraskenLedPanel::RestoreState() {
    SetLEDState(mSavedState);
}

void DraskenLedPanel::TurnOnAll(const std::string& colour) {
    const ColourValues* values = FindColour(colour);
    if (values == nullptr) return;
    for (const unsigned char value : values->allOn) SetLEDState(value);
}

void DraskenLedPanel::TurnOffAll() {
    for (const unsigned char value : kAllOff) SetLEDState(value);
}

void DraskenLedPanel::TurnOnInSequence(short milliseconds, const std::string& colour) {
    const ColourValues* values = FindColour(colour);
    if (values == nullptr) return;
    for (const unsigned char led : values->walk)
        FlashSingleLED(milliseconds, led, static_cast<unsigned char>(led & kLatchSelect));
}

std::vector<std::string> DraskenLedPanel::GetSupportedColors() {
    std::vector<std::string> colours;
    for (const ColourValues& values : kColours) colours.emplace_back(values.colour);
    return colours;
}
