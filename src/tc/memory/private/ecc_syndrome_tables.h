// The syndromes of the x4-symbol ECC codes that tell which DIMM of a pair failed, and the bits that
// each symbol's error values stand for.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// A 128-bit word with 16 check bits, in 4-bit symbols: 0 to 31 hold the data, 32 to 35 the check
// bits. An error may set any of a symbol's 15 non-zero values.
constexpr int kEccSymbols = 36;
constexpr int kDataSymbols = 32;
constexpr int kErrorValues = 15;
constexpr std::size_t kSyndromeCount = std::size_t{kEccSymbols} * kErrorValues;

/// Where a table keeps error value 1 to 15 of a symbol.
constexpr std::size_t SyndromeIndex(int symbol, int value) {
    return static_cast<std::size_t>(kErrorValues * symbol + value - 1);
}

/// The upper 64 data bits and the check symbols 34 and 35 lie in the second DIMM of the pair.
constexpr bool IsSecondDimmSymbol(int symbol) {
    return (symbol >= kDataSymbols / 2 && symbol < kDataSymbols) || symbol >= kDataSymbols + 2;
}

/// The Opteron's chip-kill code: the syndrome of each symbol's error values.
extern const std::array<uint16_t, kSyndromeCount> chipKillSyndromes;

/// The bits that an error value sets, as "0,1" for data bits and "CB4,5,6,7" for check bits.
using EccBitName = std::array<char, 12>;
extern const std::array<EccBitName, kSyndromeCount> chipKillBitNames;

/// The RCC controller's syndromes. Only those of symbols 32 to 35 are known, the error value in
/// nibble 0 to 3 of the syndrome; no other entry holds a syndrome.
extern const std::array<std::optional<uint16_t>, kSyndromeCount> rccSyndromes;

/// Where the table holds the syndrome, if it does.
template <class Table>
std::optional<std::size_t> SyndromeIndexOf(const Table& table, uint32_t syndrome) {
    const auto found = std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry == syndrome; });
    if (found == table.end()) return std::nullopt;
    return static_cast<std::size_t>(found - table.begin());
}
