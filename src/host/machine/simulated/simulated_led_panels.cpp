/*
 * Keeps the two kinds of LED panel and gives each the single bytes of an access that fall on it,
 * whatever the width of the access. The read and write methods expect that DecodesPci or
 * DecodesPort has already said yes to the same place; they look up the panel without testing again
 * that it exists. Look and Pass go to all the panels.
 */
#include "host/machine/simulated/simulated_led_panels.h"

#include <algorithm>
#include <array>

#include "host/machine/pci_config.h"
#include "host/text.h"

namespace host {

namespace {

constexpr uint8_t kFloating = 0xFF;  // what a port byte that no device drives reads

/// The byte of a width-byte access at offset that lands on target, counted from 0; nullopt
/// when the access does not cover it.
std::optional<int> ByteAt(int offset, int width, int target) {
    // With the register at 0x8A, a four-byte access at 0x88 covers it with its byte 2, and one at
    // 0x8B misses it.
    if (target < offset || target >= offset + width) return std::nullopt;
    return target - offset;
}

}  // namespace

void SimulatedLedPanels::Load(const DescriptionElement& element) {
    element.AllowNoChildren();
    if (element.Tag() == "pciLedPanel") {
        element.AllowAttributes({"device", "value"});
        const auto device = static_cast<int>(element.Number("device", kMaxPciDevice));
        const auto powerUp = static_cast<uint8_t>(element.Number("value", 0xFF, 0));
        // The first device is the map's key, the second goes to the panel's constructor. When the
        // key is taken nothing is built, and the first panel stays.
        if (!mPciPanels.try_emplace(device, device, powerUp).second)
            element.Fail(strprintf("a panel at device %d is described twice", device));
        return;
    }
    element.AllowAttributes({"banks"});
    if (mPortPanel) element.Fail("a machine has one panel at the ports");
    std::array<uint8_t, SimulatedPortLedPanel::kBanks> powerUp{};
    if (element.Has("banks")) {
        const std::vector<uint8_t> banks = element.HexBytes("banks", powerUp.size());
        std::copy(banks.begin(), banks.end(), powerUp.begin());
    }
    mPortPanel.emplace(powerUp);
}

bool SimulatedLedPanels::DecodesPci(int bus, int device, int function) const {
    // The device test is what allows ReadPci and WritePci to use at(), which throws for a device
    // without a panel.
    return bus == kPciBus && function == kPciFunction && mPciPanels.count(device) != 0;
}

uint32_t SimulatedLedPanels::ReadPci(int device, int offset, int width) const {
    const std::optional<int> byte = ByteAt(offset, width, kLedRegister);
    // The register's byte lands where the access would carry it, with 0 around it: 0x11 read by
    // four bytes at 0x88 gives 0x00110000.
    return byte ? uint32_t{mPciPanels.at(device).Read()} << (8 * *byte) : 0;
}

void SimulatedLedPanels::WritePci(int device, int offset, int width, uint32_t value) {
    const std::optional<int> byte = ByteAt(offset, width, kLedRegister);
    // The mirror of the read: of 0x00AB0000 written by four bytes at 0x88 the panel gets 0xAB, and
    // the other bytes are dropped.
    if (byte) mPciPanels.at(device).Write(static_cast<uint8_t>(value >> (8 * *byte)));
}

bool SimulatedLedPanels::DecodesPort(uint16_t port) const {
    return mPortPanel && mPortPanel->Decodes(port);
}

uint32_t SimulatedLedPanels::ReadPort(uint16_t port, int width) const {
    uint32_t value = 0;
    // Goes from the highest port down, so that the first port ends in the lowest byte. Two bytes
    // read at 0xC03 give the last bank below and 0xFF above, as 0xC04 is not the panel's.
    for (int i = width - 1; i >= 0; --i) {
        const auto each = static_cast<uint16_t>(port + i);
        value = value << 8 | (mPortPanel->Decodes(each) ? mPortPanel->Read(each) : kFloating);
    }
    return value;
}

void SimulatedLedPanels::WritePort(uint16_t port, int width, uint32_t value) {
    for (int i = 0; i < width; ++i) {
        const auto each = static_cast<uint16_t>(port + i);
        // Bytes that run past the panel's ports are dropped here and reach no other device.
        if (mPortPanel->Decodes(each)) mPortPanel->Write(each, static_cast<uint8_t>(value >> (8 * i)));
    }
}

std::vector<LedPanelSighting> SimulatedLedPanels::Look() {
    std::vector<LedPanelSighting> sightings;
    for (auto& [device, panel] : mPciPanels) sightings.push_back(panel.Look());
    if (mPortPanel) sightings.push_back(mPortPanel->Look());
    return sightings;
}

void SimulatedLedPanels::Pass(unsigned int milliseconds) {
    for (auto& [device, panel] : mPciPanels) panel.Pass(milliseconds);
    if (mPortPanel) mPortPanel->Pass(milliseconds);
}

}  // namespace host
