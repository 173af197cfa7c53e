// Reading the firmware's environment variables.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "host/hardware.h"

/// The variable's first Size bytes, zeros beyond what it holds; nothing when the firmware has no
/// such variable.
template <std::size_t Size>
std::optional<std::array<char, Size>> ReadFirmwareVariable(std::string_view name) {
    // The firmware takes the name in a buffer of its own size, zero-terminated.
    std::array<char, 16> nameBuffer{};
    std::copy_n(name.begin(), std::min(name.size(), nameBuffer.size() - 1), nameBuffer.begin());
    std::array<char, Size> value{};
    int length = static_cast<int>(value.size());
    if (!getEv(nameBuffer.data(), value.data(), &length)) return std::nullopt;
    return value;
}
