// Copying and comparing texts.

#include <cstring>
#include <string>

#include "host/text.h"

namespace {

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// ASCII only, so that an order never depends on the process's locale.
unsigned char FoldCase(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

int Sign(int difference) {
    return (difference > 0) - (difference < 0);
}

// Compares the digit runs at a and b as numbers of any length and moves both past them.
int CompareDigitRuns(const unsigned char*& a, const unsigned char*& b) {
    while (*a == '0') ++a;
    while (*b == '0') ++b;
    const unsigned char* aStart = a;
    const unsigned char* bStart = b;
    while (IsDigit(*a)) ++a;
    while (IsDigit(*b)) ++b;
    // Without leading zeros, the longer run is the larger number.
    const auto aLength = a - aStart;
    const auto bLength = b - bStart;
    if (aLength != bLength) return aLength < bLength ? -1 : 1;
    return Sign(std::memcmp(aStart, bStart, static_cast<size_t>(aLength)));
}

}  // namespace

char* stringdup(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    char* copy = new char[length + 1];
    if (length > 0) std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

int compare_nocase(const std::string& a, const std::string& b, unsigned int length) {
    for (std::string::size_type i = 0; i < length; ++i) {
        const bool aEnded = i == a.size();
        const bool bEnded = i == b.size();
        if (aEnded || bEnded) return static_cast<int>(bEnded) - static_cast<int>(aEnded);
        const int difference = FoldCase(a[i]) - FoldCase(b[i]);
        if (difference != 0) return Sign(difference);
    }
    return 0;
}

int strnumcmp(const char* a, const char* b) {
    auto* x = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
    auto* y = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
    while (*x != '\0' || *y != '\0') {
        if (IsDigit(*x) && IsDigit(*y)) {
            if (const int order = CompareDigitRuns(x, y); order != 0) return order;
        } else {
            if (*x != *y) return *x < *y ? -1 : 1;
            ++x;
            ++y;
        }
    }
    return 0;
}
