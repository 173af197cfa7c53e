// Reading a parameter's value for each of its types: the text is either refused as a ValueRefusal
// or read as a value within the limits, which its own decimal form reads back to.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "host/value_expression.h"

namespace {

template <class T>
struct Limits {
    T minimum;
    T maximum;
};

template <class T>
void Read(const std::string& text, Limits<T> limits) {
    T value{};
    try {
        value = ReadParameterValue(text, limits.minimum, limits.maximum);
    } catch (const ValueRefusal&) {
        return;
    }
    if (value < limits.minimum) std::abort();
    // A maximum not above the minimum sets no upper limit.
    if (limits.maximum > limits.minimum && value > limits.maximum) std::abort();
    if (value == 0 && text != "0") std::abort();
    // The lowest int has no decimal form of its own: its digits alone lie beyond the type.
    if (value == std::numeric_limits<T>::min() && std::numeric_limits<T>::is_signed) return;
    if (ReadParameterValue(std::to_string(value), limits.minimum, limits.maximum) != value) std::abort();
}

template <class T>
void ReadWithEachLimits(const std::string& text) {
    constexpr T kLowest = std::numeric_limits<T>::min();
    constexpr T kHighest = std::numeric_limits<T>::max();
    const Limits<T> table[] = {{kLowest, kHighest}, {1, 0}, {16, 4096}, {static_cast<T>(kLowest / 2), 100}};
    for (const Limits<T>& limits : table) Read(text, limits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.empty()) return 0;  // the reader is given only texts that are not empty
    ReadWithEachLimits<int>(text);
    ReadWithEachLimits<unsigned int>(text);
    ReadWithEachLimits<unsigned long long>(text);
    return 0;
}
