// The syndrome tables, generated when the library is compiled from the syndromes of the single-bit
// error values.
#include "memory/private/ecc_syndrome_tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

constexpr int kValueBits = 4;

// The chip-kill syndromes of error values 1, 2, 4 and 8 in each symbol. The code is linear, so
// the syndrome of any other value is the XOR of those of its bits.
constexpr uint16_t kChipKillSingleBitSyndromes[kEccSymbols][kValueBits] = {
    {0xE821, 0x7C32, 0xBB44, 0xDD88},  // 0
    {0x5D31, 0xA612, 0x9584, 0xEAC8},  // 1
    {0x0001, 0x0002, 0x0004, 0x0008},  // 2
    {0x2021, 0x3032, 0x4044, 0x8088},  // 3
    {0x5041, 0xA082, 0x9054, 0xE0A8},  // 4
    {0xBE21, 0xD732, 0x2144, 0x3288},  // 5
    {0x4951, 0x8EA2, 0x5394, 0xA1E8},  // 6
    {0x74E1, 0x9872, 0xD6B4, 0x6BD8},  // 7
    {0x15C1, 0x2A42, 0xCEF4, 0x4758},  // 8
    {0x3D01, 0x1602, 0x8504, 0xCA08},  // 9
    {0x9801, 0xEC02, 0x6B04, 0xBD08},  // 10
    {0xD131, 0x6212, 0x3884, 0x1CC8},  // 11
    {0xE1D1, 0x7262, 0xB834, 0xDC18},  // 12
    {0x6051, 0xB0A2, 0x1094, 0x20E8},  // 13
    {0xA4C1, 0xF842, 0xE6F4, 0x7B58},  // 14
    {0x11C1, 0x2242, 0xC8F4, 0x4C58},  // 15
    {0x45D1, 0x8A62, 0x5E34, 0xA718},  // 16
    {0x63E1, 0xB172, 0x14B4, 0x28D8},  // 17
    {0xB741, 0xD982, 0x2254, 0x33A8},  // 18
    {0xDD41, 0x6682, 0x3554, 0x1AA8},  // 19
    {0x2BD1, 0x3D62, 0x4F34, 0x8518},  // 20
    {0x83C1, 0xC142, 0xA4F4, 0xF858},  // 21
    {0x8FD1, 0xC562, 0xA934, 0xFE18},  // 22
    {0x4791, 0x89E2, 0x5264, 0xA3B8},  // 23
    {0x5781, 0xA9C2, 0x92A4, 0xE3F8},  // 24
    {0xBF41, 0xD582, 0x2954, 0x3EA8},  // 25
    {0x9391, 0xE1E2, 0x6464, 0xB8B8},  // 26
    {0xCCE1, 0x4472, 0xFDB4, 0x56D8},  // 27
    {0xA761, 0xF9B2, 0xE214, 0x7328},  // 28
    {0xFF61, 0x55B2, 0x7914, 0x9E28},  // 29
    {0x5451, 0xA8A2, 0x9694, 0xEBE8},  // 30
    {0x6FC1, 0xB542, 0x19F4, 0x2E58},  // 31
    {0xBE01, 0xD702, 0x2104, 0x3208},  // 32
    {0x4101, 0x8202, 0x5804, 0xAC08},  // 33
    {0xC441, 0x4882, 0xF654, 0x5BA8},  // 34
    {0x7621, 0x9B32, 0xDA44, 0x6F88},  // 35
};

constexpr std::array<uint16_t, kSyndromeCount> ChipKillSyndromes() {
    std::array<uint16_t, kSyndromeCount> table{};
    for (int symbol = 0; symbol < kEccSymbols; ++symbol) {
        for (int value = 1; value <= kErrorValues; ++value) {
            uint16_t syndrome = 0;
            for (int bit = 0; bit < kValueBits; ++bit)
                if (value >> bit & 1) syndrome ^= kChipKillSingleBitSyndromes[symbol][bit];
            table[SyndromeIndex(symbol, value)] = syndrome;
        }
    }
    return table;
}

// Data symbol s holds bits 4 × (s mod 16) to 4 × (s mod 16) + 3 of its 64-bit half; the check
// symbols are named within their check byte.
constexpr EccBitName BitName(int symbol, int value) {
    EccBitName name{};
    std::size_t length = 0;
    const bool check = symbol >= kDataSymbols;
    const int first = kValueBits * (check ? symbol % 2 : symbol % (kDataSymbols / 2));
    for (int bit = 0; bit < kValueBits; ++bit) {
        if ((value >> bit & 1) == 0) continue;
        if (length > 0) {
            name[length++] = ',';
        } else if (check) {
            name[length++] = 'C';
            name[length++] = 'B';
        }
        const int number = first + bit;
        if (number >= 10) name[length++] = static_cast<char>('0' + number / 10);
        name[length++] = static_cast<char>('0' + number % 10);
    }
    return name;
}

constexpr std::array<EccBitName, kSyndromeCount> ChipKillBitNames() {
    std::array<EccBitName, kSyndromeCount> table{};
    for (int symbol = 0; symbol < kEccSymbols; ++symbol)
        for (int value = 1; value <= kErrorValues; ++value)
            table[SyndromeIndex(symbol, value)] = BitName(symbol, value);
    return table;
}

// Symbol 32 + n has its error value in nibble n of the syndrome.
constexpr std::array<std::optional<uint16_t>, kSyndromeCount> RccSyndromes() {
    std::array<std::optional<uint16_t>, kSyndromeCount> table{};
    for (int nibble = 0; nibble < 4; ++nibble)
        for (int value = 1; value <= kErrorValues; ++value)
            table[SyndromeIndex(kDataSymbols + nibble, value)] = static_cast<uint16_t>(value << (kValueBits * nibble));
    return table;
}

}  // namespace

constinit const std::array<uint16_t, kSyndromeCount> chipKillSyndromes = ChipKillSyndromes();
constinit const std::array<EccBitName, kSyndromeCount> chipKillBitNames = ChipKillBitNames();
constinit const std::array<std::optional<uint16_t>, kSyndromeCount> rccSyndromes = RccSyndromes();
