#include "tested_amount.h"

#include <algorithm>
#include <regex>
#include <string_view>

#include "earlier_tries.h"
#include "host/text.h"
#include "text_lines.h"

namespace {

// The component writes "Tested N of M bytes", and after it, where it tested less, its reason in
// parentheses.
const std::regex kTested(R"(Tested ([0-9]+) of ([0-9]+) bytes(?: \(([^)]*)\))?)");
// The tests that judge module by module give each module a line: what begins it, and what stands
// in it where the module was judged. The DIMM temperature test's is "DIMM = PROC 1 DIMM 1, " and
// then its reading, "actual temperature 31 - Bus:Address 00:30", or why it has none; the bit
// error test's what the module's SPD error log says, or why it has none; the SPD error-count
// tests' "Card=01, DIMM=02, SPD read" or "..., SPD not read".
struct ModuleLine {
    std::string_view start;
    std::string_view judged;
};
constexpr ModuleLine kModuleLines[] = {
    {"DIMM = ", ", actual temperature "},
    {"DIMM = ", ", error log "},
    {"Card=", ", SPD read"},
};

bool StartsAModuleLine(std::string_view line) {
    return std::ranges::any_of(kModuleLines, [&](const ModuleLine& each) { return line.starts_with(each.start); });
}

bool WasJudged(std::string_view line) {
    return std::ranges::any_of(kModuleLines, [&](const ModuleLine& each) {
        return line.starts_with(each.start) && line.find(each.judged) != std::string_view::npos;
    });
}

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
            if (!StartsAModuleLine(line)) continue;
            ++modules.present;
            if (WasJudged(line)) {
                ++modules.read;
            } else {
                modules.notRead.push_back(line);
            }
        }
    }
    if (modules.present == 0) return std::nullopt;
    return modules;
}

std::string Describe(const ModulesRead& modules) {
    const std::string present = Counted(modules.present, "module", "modules") + " read";
    return modules.read == modules.present ? present : std::to_string(modules.read) + " of " + present;
}
