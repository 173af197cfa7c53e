#include "tested_amount.h"

#include <regex>

#include "host/text.h"

namespace {

// The component writes "Tested N of M bytes", and after it, where it tested less, its reason in
// parentheses.
const std::regex kTested(R"(Tested ([0-9]+) of ([0-9]+) bytes(?: \(([^)]*)\))?)");

std::optional<TestedAmount> Find(const std::string& text) {
    std::smatch match;
    if (!std::regex_search(text, match, kTested)) return std::nullopt;
    try {
        return TestedAmount{std::stoull(match[1]), std::stoull(match[2]), match[3]};
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<TestedAmount> ReadTestedAmount(const XmlObject& result) {
    for (const XmlObject& child : result.Children()) {
        if (child.GetTag() != xmldef::output && child.GetTag() != xmldef::error) continue;
        if (std::optional<TestedAmount> amount = Find(child.GetContent())) return amount;
    }
    return std::nullopt;
}

std::string BinarySize(uint64_t bytes) {
    constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    auto size = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    // Rounded to one decimal, 1023.96 KiB would read 1024.0 KiB.
    while (size >= 1023.95 && unit + 1 < std::size(kUnits)) {
        size /= 1024;
        ++unit;
    }
    return strprintf("%.1f %s", size, kUnits[unit]);
}

std::string Describe(const TestedAmount& amount) {
    if (amount.tested >= amount.asked) return BinarySize(amount.tested) + " tested";
    std::string tested = BinarySize(amount.tested);
    std::string asked = BinarySize(amount.asked);
    // Less, though rounding would show the two alike.
    if (tested == asked) {
        tested = std::to_string(amount.tested) + " bytes";
        asked = std::to_string(amount.asked) + " bytes";
    }
    std::string text = tested + " tested of " + asked + " asked";
    if (!amount.reason.empty()) text += " (" + amount.reason + ")";
    return text;
}
