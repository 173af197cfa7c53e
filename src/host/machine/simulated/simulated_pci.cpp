/*
 * Loads 4096-byte configuration spaces from a description and serves little-endian accesses to
 * them. Load creates one space for each described function and stores its registers there. Read,
 * Write and Functions work on that same map, so a write shows in later reads and in the ids that
 * Functions lists. Neither accessor adds a function.
 */
#include "host/machine/simulated/simulated_pci.h"

#include "host/little_endian.h"
#include "host/machine/all_ones.h"
#include "host/machine/pci_config.h"
#include "host/text.h"

namespace host {

namespace {

// Where a function's key holds its bus and device number; the function number is in the low bits.
constexpr int kBusShift = 8, kDeviceShift = 3;

// Checks no ranges: a function above 7 or a device above 31 would run into the next field and name
// another function. Bus 1, device 2, function 3 gives 0x100 | 0x10 | 3 = 0x113.
int Key(int bus, int device, int function) {
    return bus << kBusShift | device << kDeviceShift | function;
}

bool IsWidth(uint64_t width) {
    return width == 1 || width == 2 || width == 4;
}

uint32_t Compose(std::span<const uint8_t> space, int offset, int width) {
    return static_cast<uint32_t>(LoadLittleEndian(space, offset, width));
}

}  // namespace

void SimulatedPci::Load(const DescriptionElement& element) {
    element.AllowAttributes({"bus", "device", "function"});
    const auto bus = static_cast<int>(element.Number("bus", kMaxPciBus));
    const auto device = static_cast<int>(element.Number("device", kMaxPciDevice));
    const auto function = static_cast<int>(element.Number("function", kMaxPciFunction));
    // The empty braces zero the whole space, which is why bytes that no register describes read 0.
    const auto [place, added] = mFunctions.try_emplace(Key(bus, device, function), ConfigSpace{});
    if (!added) element.Fail(strprintf("function %d:%d.%d is described twice", bus, device, function));

    for (const DescriptionElement& reg : element.Children()) {
        if (reg.Tag() != "register") reg.Fail("unknown element");
        reg.AllowAttributes({"offset", "width", "value"});
        reg.AllowNoChildren();
        const uint64_t width = reg.Number("width", 4);
        // The limit of 4 still lets 0 and 3 through, so the width is checked before it is used
        // below.
        if (!IsWidth(width)) reg.FailAttribute("width", "\"" + reg.Text("width") + "\" is not one of 1, 2, 4");
        // The limit shrinks with the width so that the last byte still fits: a 4-byte register
        // starts at 4092 at the latest.
        const auto offset = static_cast<int>(reg.Number("offset", kConfigSpaceBytes - width));
        const auto value = static_cast<uint32_t>(reg.Number("value", AllOnes(static_cast<int>(width))));
        StoreLittleEndian(place->second, offset, value, width);
    }
}

uint32_t SimulatedPci::Read(int bus, int device, int function, int offset, int width) const {
    const auto found = mFunctions.find(Key(bus, device, function));
    if (found == mFunctions.end() || offset < 0 || offset + width > kConfigSpaceBytes) return AllOnes(width);
    return Compose(found->second, offset, width);
}

void SimulatedPci::Write(int bus, int device, int function, int offset, int width, uint32_t value) {
    const auto found = mFunctions.find(Key(bus, device, function));
    if (found == mFunctions.end() || offset < 0 || offset + width > kConfigSpaceBytes) return;
    StoreLittleEndian(found->second, offset, value, width);
}

std::vector<PciFunction> SimulatedPci::Functions() const {
    std::vector<PciFunction> functions;
    // The map is sorted by key, and the bus takes the key's highest bits, so this walk gives the
    // promised order.
    for (const auto& [key, space] : mFunctions) {
        const uint32_t ids = Compose(space, kPciIdsOffset, 4);
        // The two limits double as bit masks. For key 0x113, 0x113 >> 3 is 0x22, and the mask
        // strips the bus bit to leave device 2.
        functions.push_back(PciFunction{key >> kBusShift, key >> kDeviceShift & kMaxPciDevice, key & kMaxPciFunction,
                                        static_cast<uint16_t>(ids), static_cast<uint16_t>(ids >> 16)});
    }
    return functions;
}

}  // namespace host
