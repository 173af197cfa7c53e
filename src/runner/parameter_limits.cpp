#include "parameter_limits.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr const char* kFlagValues[] = {"0", "1"};

// Every limit is a 64-bit integer, signed or not, which the extended precision holds exactly.
long double Number(const std::string& text) {
    return std::strtold(text.c_str(), nullptr);
}

/// Whether the maximum bounds the value: a maximum not above the minimum sets no upper limit.
bool Bounded(const XmlObject& parameter) {
    const std::string max = parameter.GetAttributeValue(xmldef::max, "");
    return !max.empty() && Number(max) > Number(parameter.GetAttributeValue(xmldef::min, "0"));
}

std::vector<std::string> Choices(const XmlObject& parameter) {
    std::vector<std::string> choices;
    for (const XmlObject& option : parameter.Children())
        if (option.GetTag() == xmldef::textItem) choices.push_back(option.GetAttributeValue(xmldef::name, ""));
    return choices;
}

/// Digits, with a K, M or G that multiplies them by 2^10, 2^20 or 2^30; none for any other
/// text and for a number beyond 64 bits.
std::optional<unsigned long long> PlainNumber(const std::string& value) {
    unsigned long long number = 0;
    const char* end = value.data() + value.size();
    const auto [rest, error] = std::from_chars(value.data(), end, number);
    if (error != std::errc() || rest == value.data() || end - rest > 1) return std::nullopt;
    if (rest == end) return number;
    const int shift = *rest == 'K' ? 10 : *rest == 'M' ? 20 : *rest == 'G' ? 30 : 0;
    if (shift == 0 || number > (~0ULL >> shift)) return std::nullopt;
    return number << shift;
}

bool OutsideTheNumbers(const XmlObject& parameter, const std::string& value) {
    const std::optional<unsigned long long> number = PlainNumber(value);
    if (!number) return false;
    const auto read = static_cast<long double>(*number);
    if (read < Number(parameter.GetAttributeValue(xmldef::min, "0"))) return true;
    return Bounded(parameter) && read > Number(parameter.GetAttributeValue(xmldef::max, ""));
}

bool NoneOf(const std::vector<std::string>& choices, const std::string& value) {
    for (const std::string& choice : choices)
        if (choice == value) return false;
    return true;
}

}  // namespace

std::string Limits(const XmlObject& parameter) {
    const std::string type = parameter.GetAttributeValue(xmldef::type, "");
    if (type == xmldef::bool_x) return "0 or 1";
    std::string choices;
    for (const std::string& choice : Choices(parameter)) choices += (choices.empty() ? "" : ", ") + choice;
    if (!choices.empty()) return "one of " + choices;
    const std::string min = parameter.GetAttributeValue(xmldef::min, "");
    const std::string max = parameter.GetAttributeValue(xmldef::max, "");
    if (min.empty() && max.empty()) return "";
    if (!Bounded(parameter)) return "from " + min;
    return min + " to " + max;
}

bool PlainlyOutside(const XmlObject& parameter, const std::string& value) {
    const std::string type = parameter.GetAttributeValue(xmldef::type, "");
    if (type == xmldef::int_x) return OutsideTheNumbers(parameter, value);
    if (type == xmldef::bool_x) return NoneOf({std::begin(kFlagValues), std::end(kFlagValues)}, value);
    // An enumeration without choices leaves its values to the component.
    const std::vector<std::string> choices = type == xmldef::enum_x ? Choices(parameter) : std::vector<std::string>{};
    return !choices.empty() && NoneOf(choices, value);
}
