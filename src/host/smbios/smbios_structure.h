// One structure of an SMBIOS table, seen in place: a formatted area that begins with the four-byte
// header (type, length, handle), then the strings that its string fields number from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace host::smbios {

class Structure {
public:
    Structure(std::span<const uint8_t> formatted, std::vector<std::string_view> strings)
        : mFormatted(formatted), mStrings(std::move(strings)) {}

    uint8_t Type() const { return mFormatted[0]; }
    uint16_t Handle() const;
    /// The formatted area, header included.
    std::span<const uint8_t> Formatted() const { return mFormatted; }

    /// The number of width bytes at offset; nothing when the formatted area ends before it, as it
    /// does for fields that a structure of an older version lacks.
    std::optional<uint64_t> Number(size_t offset, size_t width) const;
    /// The string that the byte at offset names: empty for index 0 (none), nothing when the byte
    /// is missing or names a string beyond the last.
    std::optional<std::string_view> String(size_t offset) const;

private:
    std::span<const uint8_t> mFormatted;
    std::vector<std::string_view> mStrings;
};

/// The structures of a table in order, up to the end structure (type 127), the end of the bytes,
/// or the first structure that is broken: a length below the header's, a formatted area that
/// runs past the end, strings without their closing double NUL. A count of 0 sets no limit.
/// The structures point into the bytes.
std::vector<Structure> WalkTable(std::span<const uint8_t> table, size_t structureCount);

}  // namespace host::smbios
