// Bank and DIMM naming: the firmware's locator texts, which differ from machine to machine, made
// into a DIMM name, the board it sits on and its number there.
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include "host/parse.h"
#include "host/text.h"
#include "memory/ascii.h"
#include "memory/memory_test_component.h"
#include "memory/memory_utilities.h"

namespace {

using ascii::IsDigit;
using ascii::IsLetter;
using ascii::kDigits;

constexpr char kDimmKeyword[] = "DIMM";
// Matched as written: a locator that names its board in another case names none.
constexpr const char* kBoardKeywords[] = {"Cart", "Bank", "Proc", "Board", "CART", "BANK", "PROC", "BOARD"};
// The board's number follows its keyword, the shortest of which has four letters.
constexpr std::size_t kBoardNumberFrom = 4;
// A module whose name ends in a mark other than a letter, or in no number at all.
constexpr int kUnnumberedModule = 9;

// The most that GetDeviceLocator adds to the translated word: a blank, two digits, a letter.
constexpr std::size_t kLocatorSuffixLength = 4;

std::string Trim(const std::string& text) {
    return StringParseUtility::Trim(text, 0);
}

// "DIMM01" gives "DIMM 1", "DIMM 2~DIMM 3" "DIMM 2", "DIMM 4:1" "DIMM 4"; a zero stays as written.
// The blank between the word and the number is the most that it adds.
std::string FormattedBankDimmString(std::string text) {
    text.erase(std::min(text.find('~'), text.size()));
    const std::size_t digit = std::min(text.find_first_of(kDigits), text.size());
    const std::string prefix = Trim(text.substr(0, digit));
    std::string number = Trim(text.substr(digit));
    number.erase(std::min(number.find(':'), number.size()));
    const std::string leadingDigits = number.substr(0, number.find_first_not_of(kDigits));
    if (leadingDigits.find_first_not_of('0') != std::string::npos) number.erase(0, number.find_first_not_of('0'));
    return prefix + " " + number;
}

std::string DeviceLocatorName(const std::string& locator) {
    std::string name(Translate(kDimmKeyword).size() + kLocatorSuffixLength + 1, '\0');
    GetDeviceLocator(locator.c_str(), name.data());
    name.resize(name.find('\0'));
    return name;
}

// The number after the name's first word: "DIMM 12A" gives 12, a name without one 0.
int DimmNumber(const std::string& name) {
    std::istringstream words(name);
    std::string word;
    int number = 0;
    words >> word >> number;
    return number;
}

int BoardOfLocator(const std::string& locator) {
    int board = 0;
    const bool namesBoard = std::ranges::any_of(
        kBoardKeywords, [&](const char* keyword) { return locator.find(keyword) != std::string::npos; });
    if (namesBoard) {
        // The last digit of the first run counts: "Board 12" is board 2, as boards run 0 to 9.
        if (const std::size_t first = locator.find_first_of(kDigits, kBoardNumberFrom); first != std::string::npos) {
            const std::size_t end = std::min(locator.find_first_not_of(kDigits, first), locator.size());
            board = locator[end - 1] - '0';
        }
    }
    // A cartridge named C1 to C8 at the start of the locator.
    if (locator.size() >= 2 && locator[0] == 'C' && locator[1] >= '1' && locator[1] <= '8') board = locator[1] - '0';
    return board;
}

// A letter after blanks joins the number before them: "DIMM 1 B" is "DIMM 1B".
void JoinLetterSuffix(std::string& name) {
    if (name.size() <= 2 || !IsLetter(name.back())) return;
    const std::size_t beforeBlanks = name.find_last_not_of(' ', name.size() - 2);
    if (beforeBlanks == std::string::npos || beforeBlanks + 2 >= name.size() || !IsDigit(name[beforeBlanks])) return;
    name.erase(beforeBlanks + 1, name.size() - 2 - beforeBlanks);
}

int AlphabetPlace(char letter) {
    return ascii::ToUpper(letter) - 'A' + 1;
}

void NumberModule(MemDevice& record) {
    std::string name = record.dimmName;
    name.erase(name.find_last_not_of(' ') + 1);
    JoinLetterSuffix(name);
    if (name.empty()) {
        record.moduleName = "1";
        record.moduleNumber = 1;
        return;
    }
    const std::size_t blank = name.rfind(' ');
    std::string word = blank == std::string::npos ? name : name.substr(blank + 1);
    if (blank != std::string::npos) record.moduleName = word;

    // A mark after the number tells the sockets of a pair apart; the number alone counts.
    std::optional<char> mark;
    if (!IsDigit(word.back())) {
        mark = word.back();
        word.pop_back();
    }
    if (word.empty()) {
        record.moduleNumber = IsLetter(*mark) ? AlphabetPlace(*mark) : kUnnumberedModule;
        return;
    }
    if (!IsDigit(word.back())) {
        record.moduleNumber = kUnnumberedModule;
        return;
    }
    // Only the last one or two digits count: DIMM 112 is module 2.
    record.moduleNumber = word.back() - '0';
    if (word.size() == 2 && IsDigit(word.front())) record.moduleNumber += 10 * (word.front() - '0');
}

}  // namespace

std::string MemoryTestComponent::ParseSingleDimmNumber(int index, const std::string& deviceLocator,
                                                       const std::string& bankLocator) {
    if (const std::size_t at = deviceLocator.find(kDimmKeyword); at != std::string::npos)
        return FormattedBankDimmString(deviceLocator.substr(at));
    if (std::string name = DeviceLocatorName(deviceLocator); !name.empty()) return name;
    if (const std::size_t at = bankLocator.find(kDimmKeyword); at != std::string::npos)
        return FormattedBankDimmString(bankLocator.substr(at));
    return strprintf("%s %d", Translate(kDimmKeyword).c_str(), index + 1);
}

int MemoryTestComponent::ParseSingleDimmBank(int, const std::string& deviceLocator, const std::string&) {
    return BoardOfLocator(deviceLocator);
}

void MemoryTestComponent::SetModuleNumber(MemDevice* record) {
    if (record != nullptr) NumberModule(*record);
}

void MemoryTestComponent::FormatBankDimmString(char* text) {
    if (text == nullptr) return;
    const std::string formatted = FormattedBankDimmString(text);
    std::memcpy(text, formatted.c_str(), formatted.size() + 1);
}

void MemoryTestComponent::ParseDimmInfo() {
    const auto records = std::span(pMemDevices).first(std::min<std::size_t>(MemDeviceCount, kMaxMemDevices));
    // Every name comes from the firmware's bank locator before the second pass replaces it.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (MemDevice* record = records[i]) {
            record->dimmName = ParseSingleDimmNumber(static_cast<int>(i), record->deviceLocator, record->bankLocator);
            record->dimmNumber = DimmNumber(record->dimmName);
        }
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        MemDevice* record = records[i];
        if (record == nullptr) continue;
        record->bankNumber = ParseSingleDimmBank(static_cast<int>(i), record->deviceLocator, record->bankLocator);
        record->bankLocator = strprintf("Bank %d", record->bankNumber);
        SetModuleNumber(record);
    }
}
