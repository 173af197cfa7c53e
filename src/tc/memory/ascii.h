// Character classes of firmware texts. Locator and SPD texts are ASCII whatever the host's
// locale, so these never consult it.
#pragma once

namespace ascii {

constexpr char kDigits[] = "0123456789";

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr char ToUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// The value of a hexadecimal digit of either case, or -1.
constexpr int HexDigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (const char upper = ToUpper(c); upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
    return -1;
}

}  // namespace ascii
