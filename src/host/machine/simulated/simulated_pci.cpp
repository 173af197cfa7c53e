#include "host/machine/simulated/simulated_pci.h"

#include "host/machine/all_ones.h"
#include "host/text.h"

namespace host {

namespace {

constexpr int kMaxBus = 255, kMaxDevice = 31, kMaxFunction = 7;
constexpr int kIdsOffset = 0x00;  // vendor id in the low word, device id in the high

int Key(int bus, int device, int function) {
    return bus << 8 | device << 3 | function;
}

bool IsWidth(uint64_t width) {
    return width == 1 || width == 2 || width == 4;
}

uint32_t Compose(const uint8_t* bytes, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

void Store(uint8_t* bytes, int width, uint32_t value) {
    for (int i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void SimulatedPci::Load(const DescriptionElement& element) {
    element.AllowAttributes({"bus", "device", "function"});
    const auto bus = static_cast<int>(element.Number("bus", kMaxBus));
    const auto device = static_cast<int>(element.Number("device", kMaxDevice));
    const auto function = static_cast<int>(element.Number("function", kMaxFunction));
    const auto [place, added] = mFunctions.try_emplace(Key(bus, device, function), ConfigSpace{});
    if (!added) element.Fail(strprintf("function %d:%d.%d is described twice", bus, device, function));

    for (const DescriptionElement& reg : element.Children()) {
        if (reg.Tag() != "register") reg.Fail("unknown element");
        reg.AllowAttributes({"offset", "width", "value"});
        reg.AllowNoChildren();
        const uint64_t width = reg.Number("width", 4);
        if (!IsWidth(width)) reg.FailAttribute("width", "\"" + reg.Text("width") + "\" is not one of 1, 2, 4");
        const auto offset = static_cast<int>(reg.Number("offset", kConfigSpaceBytes - width));
        const auto value = static_cast<uint32_t>(reg.Number("value", AllOnes(static_cast<int>(width))));
        Store(place->second.data() + offset, static_cast<int>(width), value);
    }
}

uint32_t SimulatedPci::Read(int bus, int device, int function, int offset, int width) const {
    const auto found = mFunctions.find(Key(bus, device, function));
    if (found == mFunctions.end() || offset < 0 || offset + width > kConfigSpaceBytes) return AllOnes(width);
    return Compose(found->second.data() + offset, width);
}

void SimulatedPci::Write(int bus, int device, int function, int offset, int width, uint32_t value) {
    const auto found = mFunctions.find(Key(bus, device, function));
    if (found == mFunctions.end() || offset < 0 || offset + width > kConfigSpaceBytes) return;
    Store(found->second.data() + offset, width, value);
}

std::vector<PciFunction> SimulatedPci::Functions() const {
    std::vector<PciFunction> functions;
    for (const auto& [key, space] : mFunctions) {
        const uint32_t ids = Compose(space.data() + kIdsOffset, 4);
        functions.push_back(PciFunction{key >> 8, key >> 3 & kMaxDevice, key & kMaxFunction, static_cast<uint16_t>(ids),
                                        static_cast<uint16_t>(ids >> 16)});
    }
    return functions;
}

}  // namespace host
