#include "refusal.h"

#include "tested_amount.h"

namespace {

// The component's titles for a value it does not take, and for a range that the values leave
// empty; both come before it tests anything.
constexpr const char* kRefusals[] = {"Parameter outside acceptable range", "Invalid parameters"};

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

/// The settings whose values the error quotes ("You entered 4g, ...", "You entered 'x', ..."); all
/// of them when it quotes none, as when the values only together leave no range to test.
std::vector<const PlannedSetting*> Refused(const PlannedTest& test, const std::string& description) {
    std::vector<const PlannedSetting*> quoted;
    std::vector<const PlannedSetting*> all;
    for (const PlannedSetting& setting : test.settings) {
        all.push_back(&setting);
        for (const std::string& quote : {setting.value + ",", "'" + setting.value + "'"})
            if (description.find("You entered " + quote) != std::string::npos) quoted.push_back(&setting);
    }
    return quoted.empty() ? all : quoted;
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
    return RefusalLine(test, Refused(test, error->GetContent()), title);
}
