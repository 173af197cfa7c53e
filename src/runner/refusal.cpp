#include "refusal.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/value_expression.h"
#include "parameter_limits.h"
#include "tested_amount.h"

namespace {

// The component's titles for a value it does not take, and for a range that the values leave
// empty; both come before it tests anything.
constexpr const char* kEmptyRange = "Invalid parameters";
constexpr const char* kRefusals[] = {kParameterOutOfRange, kEmptyRange};
// The settings that together make a pattern test's range: the coverage scales the end.
constexpr const char* kStartAddress = "startAddress";
constexpr const char* kEndAddress = "endAddress";
constexpr const char* kRangeSettings[] = {kStartAddress, kEndAddress, "PctTestCoverage"};

const XmlObject* FirstError(const XmlObject& result) {
    for (const XmlObject& child : result.Children())
        if (child.GetTag() == xmldef::error) return &child;
    return nullptr;
}

bool IsRefusal(const std::string& title) {
    for (const char* refusal : kRefusals)
        if (title == refusal) return true;
    return false;
}

bool IsRangeSetting(const std::string& name) {
    for (const char* range : kRangeSettings)
        if (name == range) return true;
    return false;
}

/// The settings that the error is about: those whose values it quotes ("You entered 4g, ...",
/// "You entered 'x', ...") or, for a value refused without a quote, all of them; for an empty
/// range, those that make the range, and none where the operator set none of them.
std::vector<const PlannedSetting*> BlamedSettings(const PlannedTest& test, const std::string& title,
                                                  const std::string& description) {
    std::vector<const PlannedSetting*> named;
    std::vector<const PlannedSetting*> all;
    for (const PlannedSetting& setting : test.settings) {
        all.push_back(&setting);
        if (title == kEmptyRange) {
            if (IsRangeSetting(setting.name)) named.push_back(&setting);
            continue;
        }
        for (const std::string& quote : {setting.value + ",", "'" + setting.value + "'"})
            if (description.find("You entered " + quote) != std::string::npos) named.push_back(&setting);
    }
    return named.empty() && title != kEmptyRange ? all : named;
}

/// Whether an empty range is the machine's doing: it gives the test no memory, and the operator
/// set no end of a range of their own, which such a machine does not bound.
bool TheMachinesEmptyRange(const PlannedTest& test) {
    return !test.noMemory.empty() &&
           std::none_of(test.settings.begin(), test.settings.end(),
                        [](const PlannedSetting& setting) { return setting.name == kEndAddress; });
}

bool EmptyRangeFailure(const XmlObject& result) {
    if (result.GetAttributeValue(xmldef::currentState, "") != xmldef::failed) return false;
    const XmlObject* error = FirstError(result);
    return error != nullptr && error->GetAttributeValue(xmldef::key, "") == kEmptyRange;
}

}  // namespace

std::string RefusalLine(const PlannedTest& test, const std::vector<const PlannedSetting*>& refused,
                        const std::string& reason) {
    std::string settings;
    std::string limits;
    for (const PlannedSetting* setting : refused) {
        settings += (settings.empty() ? "" : " ") + setting->name + "=" + setting->value;
        if (!setting->limits.empty())
            limits += (limits.empty() ? "" : ", ") + setting->name + " takes " + setting->limits;
    }
    std::string line = test.name + " refuses " + settings;
    if (!reason.empty()) line += " (" + reason + ")";
    return limits.empty() ? line : line + ": " + limits;
}

std::optional<std::string> ComponentRefusal(const PlannedTest& test, const XmlObject& result) {
    if (test.settings.empty() || result.GetAttributeValue(xmldef::currentState, "") != xmldef::failed)
        return std::nullopt;
    const XmlObject* error = FirstError(result);
    if (error == nullptr || ReadTestedAmount(result)) return std::nullopt;
    const std::string title = error->GetAttributeValue(xmldef::key, "");
    if (!IsRefusal(title)) return std::nullopt;
    if (title == kEmptyRange && TheMachinesEmptyRange(test)) return std::nullopt;
    const std::vector<const PlannedSetting*> refused = BlamedSettings(test, title, error->GetContent());
    if (refused.empty()) return std::nullopt;
    // Each value may lie within its limits while together they leave nothing to test.
    const std::string reason = title == kEmptyRange ? title + ": " + "the range to test is empty" : title;
    return RefusalLine(test, refused, reason);
}

// The range runs from the start's minimum to the end's maximum as the machine declares them;
// where those meet, the machine gives the test nothing of its own to test.
std::string NoMemory(const XmlObject& declaredTest) {
    const XmlObject* end = FindParameter(declaredTest, kEndAddress);
    if (end == nullptr) return "";
    const XmlObject* start = FindParameter(declaredTest, kStartAddress);
    const unsigned long long first =
        start != nullptr ? std::strtoull(start->GetAttributeValue(xmldef::min, "0").c_str(), nullptr, 10) : 0;
    const unsigned long long last = std::strtoull(end->GetAttributeValue(xmldef::max, "0").c_str(), nullptr, 10);
    if (last > first) return "";
    return "from " + std::to_string(first) + " to " + std::to_string(last);
}

std::optional<std::string> NothingToTest(const PlannedTest& test, const XmlObject& result) {
    if (!TheMachinesEmptyRange(test) || !EmptyRangeFailure(result)) return std::nullopt;
    return test.name + " had nothing to test: the memory that this machine gives it runs " + test.noMemory;
}
