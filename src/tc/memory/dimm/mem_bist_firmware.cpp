#include "memory/dimm/mem_bist_firmware.h"

#include <algorithm>

#include "host/hardware.h"
#include "memory/firmware_variable.h"

namespace membist {

VariableBytes ReadVariable(const char* name) {
    VariableBytes bytes{};
    if (const auto value = ReadFirmwareVariable<kVariableSize>(name))
        std::transform(value->begin(), value->end(), bytes.begin(), [](char c) { return static_cast<uint8_t>(c); });
    return bytes;
}

bool WriteVariable(const char* name, std::span<const uint8_t> bytes) {
    int length = static_cast<int>(bytes.size());
    return setEv(name, reinterpret_cast<const char*>(bytes.data()), &length);
}

uint16_t Word(const VariableBytes& bytes, std::size_t offset) {
    return static_cast<uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

std::vector<uint8_t> LittleEndian(uint32_t value, std::size_t width) {
    std::vector<uint8_t> bytes(width);
    for (std::size_t i = 0; i < width && i < sizeof value; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

}  // namespace membist
