#include "tested_amount.h"

#include <cstddef>
#include <regex>

#include "host/text.h"

namespace {

// The component writes "Tested N of M bytes", and after it, where it tested less, its reason in
// parentheses. Ahead of the last try's output it notes what each earlier try that did not pass
// met, on a line of its own ("Try 1: Memory allocation, Tested ..."), which is not the result's.
const std::regex kTested(R"(Tested ([0-9]+) of ([0-9]+) bytes(?: \(([^)]*)\))?)");
const std::regex kEarlierTry(R"(Try [0-9]+: )");

std::optional<TestedAmount> Amount(const std::smatch& match) {
    try {
        return TestedAmount{std::stoull(match[1]), std::stoull(match[2]), match[3]};
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

bool OnAnEarlierTrysLine(const std::string& text, size_t at) {
    const size_t lineStart = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;  // npos + 1 is 0
    const auto begin = text.begin() + static_cast<std::ptrdiff_t>(lineStart);
    return std::regex_search(begin, text.begin() + static_cast<std::ptrdiff_t>(at), kEarlierTry,
                             std::regex_constants::match_continuous);
}

/// The last statement of the text that is not an earlier try's.
std::optional<TestedAmount> Find(const std::string& text) {
    std::optional<TestedAmount> found;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), kTested); match != std::sregex_iterator();
         ++match) {
        if (!OnAnEarlierTrysLine(text, static_cast<size_t>(match->position()))) found = Amount(*match);
    }
    return found;
}

}  // namespace

std::optional<TestedAmount> ReadTestedAmount(const XmlObject& result) {
    // The last try's error tells what that try met, where its output holds only earlier tries'.
    std::optional<TestedAmount> fromOutput;
    for (const XmlObject& child : result.Children()) {
        if (child.GetTag() == xmldef::error) {
            if (std::optional<TestedAmount> amount = Find(child.GetContent())) return amount;
        } else if (child.GetTag() == xmldef::output) {
            fromOutput = Find(child.GetContent());
        }
    }
    return fromOutput;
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
