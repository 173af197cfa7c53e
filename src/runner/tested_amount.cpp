#include "tested_amount.h"

#include <regex>
#include <string_view>

#include "earlier_tries.h"
#include "host/text.h"
#include "text_lines.h"

namespace {

// The component writes "Tested N of M bytes", and after it, where it tested less, its reason in
// parentheses.
const std::regex kTested(R"(Tested ([0-9]+) of ([0-9]+) bytes(?: \(([^)]*)\))?)");
// The DIMM temperature test's line for a module: "DIMM = PROC 1 DIMM 1, " and then its reading,
// "actual temperature 31 - Bus:Address 00:30", or why it has none.
constexpr const char* kModuleLine = "DIMM = ";
constexpr const char* kReading = ", actual temperature ";
// The SPD error-count tests' line for a module that they could not judge.
constexpr std::string_view kSpdNotRead = ", SPD not read";

/// "1 byte", "2 bytes".
std::string Counted(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::optional<TestedAmount> Amount(const std::smatch& match) {
    try {
        return TestedAmount{std::stoull(match[1]), std::stoull(match[2]), match[3]};
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

bool OnAnEarlierTrysLine(const std::string& text, size_t at) {
    const size_t lineStart = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;  // npos + 1 is 0
    return IsEarlierTryNote(text.substr(lineStart, at - lineStart));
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
    if (bytes < 1024) return Counted(bytes, "byte", "bytes");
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
        tested = Counted(amount.tested, "byte", "bytes");
        asked = Counted(amount.asked, "byte", "bytes");
    }
    std::string text = tested + " tested of " + asked + " asked";
    if (!amount.reason.empty()) text += " (" + amount.reason + ")";
    return text;
}

std::optional<ModulesRead> ReadModulesRead(const XmlObject& result) {
    ModulesRead modules;
    for (const XmlObject& child : result.Children()) {
        if (child.GetTag() != xmldef::output) continue;
        for (const std::string& line : TextLines(child.GetContent())) {
            if (line.rfind(kModuleLine, 0) != 0) continue;
            ++modules.present;
            if (line.find(kReading) != std::string::npos) {
                ++modules.read;
            } else {
                modules.notRead.push_back(line);
            }
        }
    }
    if (modules.present == 0) return std::nullopt;
    return modules;
}

std::vector<std::string> ReadSpdNotRead(const XmlObject& result) {
    std::vector<std::string> lines;
    for (const XmlObject& child : result.Children()) {
        if (child.GetTag() != xmldef::output) continue;
        for (const std::string& line : TextLines(child.GetContent()))
            if (line.ends_with(kSpdNotRead)) lines.push_back(line);
    }
    return lines;
}

std::string Describe(const ModulesRead& modules) {
    const std::string present = Counted(modules.present, "module", "modules") + " read";
    return modules.read == modules.present ? present : std::to_string(modules.read) + " of " + present;
}
