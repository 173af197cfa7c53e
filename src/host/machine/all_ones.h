// The value of a read that no device answers.
#pragma once

#include <cstdint>

namespace host {

/// What a bus returns when nothing drives it: every bit of an access of width bytes (1, 2 or 4).
constexpr uint32_t AllOnes(int width) {
    return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

}  // namespace host
