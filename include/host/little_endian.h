// The little-endian numbers of firmware tables, firmware variables, configuration space and
// controller messages: least significant byte first, whatever the host's own byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/// The number of width bytes (at most 8) at offset; the caller has checked that they are there.
inline uint64_t LoadLittleEndian(std::span<const uint8_t> bytes, size_t offset, size_t width) {
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;) value = value << 8 | bytes[offset + i];
    return value;
}

/// Writes the low width bytes (at most 8) of value at offset; the caller has checked that they fit.
inline void StoreLittleEndian(std::span<uint8_t> bytes, size_t offset, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

/// Adds the low width bytes (at most 8) of value to the end of bytes.
inline void AppendLittleEndian(std::vector<uint8_t>& bytes, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
