#include "memory/dimm/port_memory_led_panel.h"

#include "host/hardware.h"
#include "host/timing.h"

namespace {

constexpr uint16_t kFirstBankPort = 0xC00;
constexpr uint8_t kBankOff = 0x00, kBankOn = 0xFF;
constexpr int kLedsPerBank = 8;

uint16_t BankPort(int bank) {
    return static_cast<uint16_t>(kFirstBankPort + bank);
}

void SetEveryBank(uint8_t value) {
    for (int bank = 0; bank < VelmorLedPanel::kBanks; ++bank) dvmIoportoutb(BankPort(bank), value);
}

}  // namespace

void VelmorLedPanel::SaveState() {
    for (int bank = 0; bank < kBanks; ++bank) mSavedBanks[bank] = dvmIoportinb(BankPort(bank));
}

void VelmorLedPanel::RestoreState() {
    for (int bank = 0; bank < kBanks; ++bank) dvmIoportoutb(BankPort(bank), mSavedBanks[bank]);
}

void VelmorLedPanel::TurnOnAll(const std::string&) {
    SetEveryBank(kBankOn);
}

void VelmorLedPanel::TurnOffAll() {
    SetEveryBank(kBankOff);
}

void VelmorLedPanel::TurnOnInSequence(short milliseconds, const std::string&) {
    for (int bank = 0; bank < kBanks; ++bank) {
        for (int led = 0; led < kLedsPerBank; ++led) {
            dvmIoportoutb(BankPort(bank), static_cast<uint8_t>(1u << led));
            SleepMS(milliseconds);
        }
        dvmIoportoutb(BankPort(bank), kBankOff);
    }
}

std::vector<std::string> VelmorLedPanel::GetSupportedColors() {
    return {kAmber};
}
