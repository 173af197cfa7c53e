// Reading the little-endian numbers of firmware tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace host::smbios {

/// The number of width bytes (at most 8) at offset; the caller has checked that they are there.
inline uint64_t LoadLittleEndian(std::span<const uint8_t> bytes, size_t offset, size_t width) {
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;) value = value << 8 | bytes[offset + i];
    return value;
}

}  // namespace host::smbios
