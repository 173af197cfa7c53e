/*
 * Keeps the described ports as single bytes, so that a wide access is split or joined
 * little-endian and may cover described and undescribed ports at once. Load fills the map; Read
 * and Write just look bytes up.
 */
#include "host/machine/simulated/simulated_ports.h"

#include "host/machine/all_ones.h"
#include "host/text.h"

namespace host {

namespace {

constexpr uint64_t kLastPort = 0xFFFF;
constexpr uint8_t kFloating = 0xFF;  // what a byte that no device drives reads

}  // namespace

void SimulatedPorts::Load(const DescriptionElement& element) {
    element.AllowAttributes({"address", "width", "value"});
    element.AllowNoChildren();
    const uint64_t width = element.Number("width", 2);
    if (width == 0) element.FailAttribute("width", "\"0\" is not one of 1, 2");
    // Keeps the last byte within 0xFFFF: a 16-bit port starts at 0xFFFE at the latest.
    const uint64_t address = element.Number("address", kLastPort + 1 - width);
    const auto value = static_cast<uint32_t>(element.Number("value", AllOnes(static_cast<int>(width))));
    for (uint32_t i = 0; i < width; ++i) {
        const auto byte = static_cast<uint8_t>(value >> (8 * i));
        // An overlap counts as a duplicate too: a 16-bit port at 0x70 collides with a port at
        // 0x71.
        if (!mBytes.try_emplace(static_cast<uint32_t>(address + i), byte).second)
            element.Fail(strprintf("port %llX is described twice", static_cast<unsigned long long>(address) + i));
    }
}

uint32_t SimulatedPorts::Read(uint16_t port, int width) const {
    uint32_t value = 0;
    // Goes from the highest byte down so that the lowest port lands in the low bits. With 0x34 at
    // 0x70 and nothing at 0x71, a 16-bit read gives 0xFF34.
    for (int i = width - 1; i >= 0; --i) {
        const auto found = mBytes.find(port + static_cast<uint32_t>(i));
        value = value << 8 | (found == mBytes.end() ? kFloating : found->second);
    }
    return value;
}

void SimulatedPorts::Write(uint16_t port, int width, uint32_t value) {
    for (int i = 0; i < width; ++i) {
        // The sum is 32 bits wide, so an access that runs past 0xFFFF finds nothing there and does
        // not wrap round to port 0.
        const auto found = mBytes.find(port + static_cast<uint32_t>(i));
        if (found != mBytes.end()) found->second = static_cast<uint8_t>(value >> (8 * i));
    }
}

}  // namespace host
