#include "parameter_limits.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <utility>
#include <vector>

#include "host/value_expression.h"

namespace {

constexpr const char* kFlagValues[] = {"0", "1"};
// The component's own bounds of the retries attribute, for a test that declares none.
constexpr unsigned long long kFewestRetries = 0;
constexpr unsigned long long kMostRetries = 5;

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

bool NoneOf(const std::vector<std::string>& choices, const std::string& value) {
    return std::find(choices.begin(), choices.end(), value) == choices.end();
}

/// The decimal text as a T; none where it is not one, or T cannot hold it.
template <class T>
std::optional<T> DecimalAs(const std::string& text) {
    T number{};
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || rest != end || text.empty()) return std::nullopt;
    return number;
}

struct DeclaredLimits {
    std::string min;
    std::string max;
};

DeclaredLimits LimitsOf(const XmlObject& parameter) {
    return {parameter.GetAttributeValue(xmldef::min, "0"), parameter.GetAttributeValue(xmldef::max, "0")};
}

/// Whether the parameter may be of type T: T holds both of its declared limits, which the
/// component writes in decimal from its own type.
template <class T>
bool MayBe(const DeclaredLimits& limits) {
    return DecimalAs<T>(limits.min) && DecimalAs<T>(limits.max);
}

/// The component's refusal of the value were the parameter of type T; none where T takes it.
template <class T>
std::optional<ValueRefusal> RefusalAs(const DeclaredLimits& limits, const std::string& value) {
    try {
        ReadParameterValue(value, *DecimalAs<T>(limits.min), *DecimalAs<T>(limits.max));
    } catch (const ValueRefusal& refusal) {
        return refusal;
    }
    return std::nullopt;
}

/// The refusal where each type that the parameter may be refuses the value: that of the widest,
/// which read the furthest. None where any of them takes it, or none may be the parameter's.
template <class... Types>
std::optional<ValueRefusal> RefusedInEveryType(const DeclaredLimits& limits, const std::string& value) {
    std::optional<ValueRefusal> told;
    bool everyOneRefuses = true;
    const auto readAs = [&]<class T>() {
        if (!MayBe<T>(limits)) return;
        std::optional<ValueRefusal> refusal = RefusalAs<T>(limits, value);
        everyOneRefuses = everyOneRefuses && refusal.has_value();
        if (refusal) told = std::move(refusal);
    };
    (readAs.template operator()<Types>(), ...);
    return everyOneRefuses ? told : std::nullopt;
}

/// The refusal line's reason for the reader's refusal, by its cause, and what the parameter takes
/// where its limits do not say it or do not matter.
RefusedValue ReasonAndLimits(const ValueRefusal& refusal) {
    switch (refusal.GetCause()) {
        case ValueRefusal::Cause::outsideLimits:
            return {};
        case ValueRefusal::Cause::notANumber:
            return {kParameterOutOfRange, ""};
        case ValueRefusal::Cause::zeroNotWrittenZero:
            // A text that is no number would otherwise pass for 0.
            return {"it comes to 0", "0 only written as 0"};
        case ValueRefusal::Cause::noValue:
            break;
    }
    return {refusal.GetDescription(), "", false};
}

std::optional<RefusedValue> RefuseNumber(const XmlObject& parameter, const std::string& value) {
    const std::optional<ValueRefusal> refusal =
        RefusedInEveryType<int, unsigned int, unsigned long long>(LimitsOf(parameter), value);
    if (!refusal) return std::nullopt;
    return ReasonAndLimits(*refusal);
}

}  // namespace

const XmlObject* FindParameter(const XmlObject& test, const std::string& name) {
    const auto found = std::find_if(test.Children().begin(), test.Children().end(), [&](const XmlObject& child) {
        return child.GetTag() == xmldef::parameter && child.GetAttributeValue(xmldef::name, "") == name;
    });
    return found == test.Children().end() ? nullptr : &*found;
}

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

std::optional<RefusedValue> Refuse(const XmlObject& parameter, const std::string& value) {
    const std::string type = parameter.GetAttributeValue(xmldef::type, "");
    if (type == xmldef::int_x) return RefuseNumber(parameter, value);
    if (type == xmldef::bool_x) {
        if (NoneOf({std::begin(kFlagValues), std::end(kFlagValues)}, value)) return RefusedValue{};
        return std::nullopt;
    }
    // An enumeration without choices leaves its values to the component.
    const std::vector<std::string> choices = type == xmldef::enum_x ? Choices(parameter) : std::vector<std::string>{};
    if (!choices.empty() && NoneOf(choices, value)) return RefusedValue{};
    return std::nullopt;
}

std::optional<RefusedValue> RefuseRetries(const XmlObject* parameter, const std::string& value) {
    // Without a declaration, the line says the limits that the runner holds the value to.
    const std::string takes =
        parameter != nullptr ? "" : std::to_string(kFewestRetries) + " to " + std::to_string(kMostRetries);
    const bool digitsOnly =
        !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly) return RefusedValue{"not a whole number", takes};
    unsigned long long fewest = kFewestRetries;
    unsigned long long most = kMostRetries;
    if (parameter != nullptr) {
        const DeclaredLimits declared = LimitsOf(*parameter);
        fewest = DecimalAs<unsigned long long>(declared.min).value_or(fewest);
        most = DecimalAs<unsigned long long>(declared.max).value_or(most);
    }
    const std::optional<unsigned long long> retries = DecimalAs<unsigned long long>(value);
    if (!retries || *retries < fewest || *retries > most) return RefusedValue{"", takes};
    return std::nullopt;
}
