#include "refusal.h"

#include "tested_amount.h"

namespace {

// The component's titles for a value it does not take, and for a range that the values leave
// empty; both come before it tests anything.
constexpr const char* kOutOfRange = "Parameter outside acceptable range";
constexpr const char* kEmptyRange = "Invalid parameters";
constexpr const char* kRefusals[] = {kOutOfRange, kEmptyRange};
// The settings that together make a pattern test's range: the coverage scales the end.
constexpr const char* kRangeSettings[] = {"startAddress", "endAddress", "PctTestCoverage"};

const XmlObject* Error(const XmlObject& result) {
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
/// "You entered 'x', ..."), or for an empty range those that make the range; all of them when
/// none is found.
std::vector<const PlannedSetting*> Refused(const PlannedTest& test, const std::string& title,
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
    return named.empty() ? all : named;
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
    const XmlObject* error = Error(result);
    if (error == nullptr || ReadTestedAmount(result)) return std::nullopt;
    const std::string title = error->GetAttributeValue(xmldef::key, "");
    if (!IsRefusal(title)) return std::nullopt;
    // Each value may lie within its limits while together they leave nothing to test.
    const std::string reason = title == kEmptyRange ? title + ": " + "the range to test is empty" : title;
    return RefusalLine(test, Refused(test, title, error->GetContent()), reason);
}
