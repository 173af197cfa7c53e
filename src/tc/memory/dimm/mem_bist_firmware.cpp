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

}  // namespace membist
