/*
 * Cuts a table into structures and reads their numbers and strings in place. WalkTable checks a
 * header's length, has EndOfStrings gather the strings after the formatted area, and moves on to
 * the offset it returns. The spans and views point into the table, which must outlive them.
 */
#include "host/smbios/smbios_structure.h"

#include "host/little_endian.h"

namespace host::smbios {
namespace {

constexpr size_t kLengthOffset = 1, kHandleOffset = 2, kHeaderSize = 4;
constexpr uint8_t kEndOfTable = 127;

// The strings between from and the first double NUL, and the offset just past that NUL pair;
// nothing when the pair is missing.
std::optional<size_t> EndOfStrings(std::span<const uint8_t> table, size_t from,
                                   std::vector<std::string_view>& strings) {
    size_t start = from;
    for (size_t i = from; i + 1 < table.size(); ++i) {
        if (table[i] != 0) continue;
        const bool noStrings = i == from && table[i + 1] == 0;  // the two NULs straight after the formatted area
        if (!noStrings) strings.emplace_back(reinterpret_cast<const char*>(table.data() + start), i - start);
        // For the bytes A, 0, B, 0, 0 the strings are A and B, and the offset returned is from +
        // 5.
        if (table[i + 1] == 0) return i + 2;
        start = i + 1;
    }
    return std::nullopt;
}

}  // namespace

uint16_t Structure::Handle() const {
    // Relies on a formatted area of at least four bytes, which WalkTable's length check ensures.
    return static_cast<uint16_t>(LoadLittleEndian(mFormatted, kHandleOffset, 2));
}

std::optional<uint64_t> Structure::Number(size_t offset, size_t width) const {
    if (offset + width > mFormatted.size()) return std::nullopt;
    return LoadLittleEndian(mFormatted, offset, width);
}

std::optional<std::string_view> Structure::String(size_t offset) const {
    const auto index = Number(offset, 1);
    if (!index) return std::nullopt;
    if (*index == 0) return std::string_view{};
    if (*index > mStrings.size()) return std::nullopt;
    return mStrings[*index - 1];
}

std::vector<Structure> WalkTable(std::span<const uint8_t> table, size_t structureCount) {
    std::vector<Structure> structures;
    size_t offset = 0;
    while (offset + kHeaderSize <= table.size() && (structureCount == 0 || structures.size() < structureCount)) {
        const size_t length = table[offset + kLengthOffset];
        if (length < kHeaderSize || offset + length > table.size()) break;
        // The end structure is recognised before its strings are sought, so it needs no closing
        // NUL pair here.
        if (table[offset] == kEndOfTable) break;
        std::vector<std::string_view> strings;
        const auto next = EndOfStrings(table, offset + length, strings);
        if (!next) break;
        structures.emplace_back(table.subspan(offset, length), std::move(strings));
        // Each round moves on by at least six bytes, the header and the NUL pair, so the loop
        // ends.
        offset = *next;
    }
    return structures;
}

}  // namespace host::smbios
