#include "memory_sockets.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

// The component names its board structures systemBoard and card1 to card31, a socket's
// property memDevice<board>_<record index>, and a card's status property card<n>status.
constexpr const char* kSystemBoard = "systemBoard";
constexpr std::string_view kCardPrefix = "card";
constexpr const char* kStatusSuffix = "status";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// The record index after the last '_' of a socket's property name.
std::optional<size_t> RecordIndex(const std::string& name) {
    const size_t underscore = name.rfind('_');
    if (underscore == std::string::npos || !AllDigits(name.substr(underscore + 1))) return std::nullopt;
    return std::stoul(name.substr(underscore + 1));
}

/// The text before " (", where the component's captions and values put their details.
std::string Head(const std::string& text) {
    return text.substr(0, text.find(" ("));
}

/// What stands inside the first parentheses, trimmed; empty when there are none.
std::string Detail(const std::string& text) {
    const size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return "";
    std::string detail = text.substr(open + 1, close - open - 1);
    detail.erase(0, detail.find_first_not_of(' '));
    detail.erase(detail.find_last_not_of(' ') + 1);
    return detail;
}

/// The socket as the firmware lists it, else as the component's property tells it.
FirmwareMemoryDevice Socket(const XmlObject& property, const std::vector<FirmwareMemoryDevice>& firmware) {
    const std::optional<size_t> index = RecordIndex(property.GetAttributeValue(xmldef::name, ""));
    if (index && *index < firmware.size()) return firmware[*index];
    const std::string caption = property.GetAttributeValue(xmldef::caption, "");
    const std::string value = property.GetAttributeValue(xmldef::value, "");
    return {"", "", Head(value), Detail(caption), Detail(value)};
}

void AddBoard(TextTable& table, const XmlObject& board, const std::vector<FirmwareMemoryDevice>& firmware) {
    std::string boardText = board.GetAttributeValue(xmldef::caption, "");
    for (const XmlObject& property : board.Children()) {
        if (EndsWith(property.GetAttributeValue(xmldef::name, ""), kStatusSuffix))
            boardText += " (" + property.GetAttributeValue(xmldef::value, "") + ")";
    }
    for (const XmlObject& property : board.Children()) {
        const std::string name = property.GetAttributeValue(xmldef::name, "");
        if (property.GetTag() != xmldef::property || !StartsWith(name, xmldef::memDevice)) continue;
        const FirmwareMemoryDevice socket = Socket(property, firmware);
        table.AddRow({boardText, Head(property.GetAttributeValue(xmldef::caption, "")), socket.locator,
                      socket.bankLocator, socket.size, socket.type, socket.speed});
    }
}

}  // namespace

bool IsBoardStructure(const XmlObject& structure) {
    if (structure.GetTag() != xmldef::structure) return false;
    const std::string name = structure.GetAttributeValue(xmldef::name, "");
    return name == kSystemBoard ||
           (StartsWith(name, kCardPrefix) && AllDigits(std::string_view(name).substr(kCardPrefix.size())));
}

TextTable MemorySockets(const XmlObject& device, const std::vector<FirmwareMemoryDevice>& firmware) {
    TextTable table({"Board", "DIMM", "Locator", "Bank locator", "Size", "Type", "Speed"});
    for (const XmlObject& child : device.Children()) {
        if (IsBoardStructure(child)) AddBoard(table, child, firmware);
    }
    return table;
}
