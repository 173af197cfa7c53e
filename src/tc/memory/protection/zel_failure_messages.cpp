// The failures of the memory protection tests: each stores its code and throws a title with a
// description of several lines, built from translated formats, the values and their texts.
// Lines are as long as their translations make them.
#include <cstdint>
#include <string>
#include <vector>

#include "host/errors.h"
#include "host/text.h"
#include "memory/protection/management_events.h"
#include "memory/protection/zel_status_texts.h"
#include "memory/protection/zel_test.h"

namespace {

// The management driver that delivers the records.
constexpr char kDriverFileLine[] = "Driver filename = rvkasm2.sys";
constexpr char kDriverDescriptionLine[] =
    "Driver description = Corvane Stravon Omdra Advanced System Management Controller";

// The management event log's events, whatever their class.
constexpr struct {
    uint16_t code;
    const char* text;
} kEventTexts[] = {
    {ekl::kCorrectableThresholdExceeded, "Correctable error threshold exceeded"},
    {ekl::kOnlineSpareEngaged, "Online spare memory engaged"},
    {ekl::kOnlineSpareEngagedModuleUnknown, "Online spare memory engaged - module unknown"},
    {ekl::kOnlineSpareSwitchoverComplete, "Online spare memory switchover complete"},
};

std::string EventText(uint16_t code) {
    for (const auto& event : kEventTexts)
        if (event.code == code) return Translate(event.text);
    return Translate("Unknown");
}

using ValueText = std::string (*)(int);

// The parentheses show the value's low byte, its text names the whole value.
std::string ValueLine(const char* format, uint32_t value, ValueText text) {
    return strprintf(Translate(format).c_str(), static_cast<unsigned int>(value & 0xFF)) + " " +
           text(static_cast<int>(value));
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

void ZelTest::StoreAndThrow(uint32_t code, const char* title, const std::vector<std::string>& lines) {
    errorCode = code;
    throw KelError(title, Joined(lines), "");
}

std::vector<std::string> ZelTest::WithDriverLines(std::vector<std::string> lines) {
    lines.push_back(Translate(kDriverFileLine));
    lines.push_back(Translate(kDriverDescriptionLine));
    return lines;
}

void ZelTest::SendTestFailedMsgForUnexpectedSubsysStatus(uint32_t expected, uint32_t received) {
    StoreAndThrow(
        kUnexpectedSubsystemStatus, "Unexpected memory susbsystem status",
        {Translate("Memory subsystem status"), ValueLine("Expected status = (0x%02x)", expected, &SubsystemStatusText),
         ValueLine("Received status = (0x%02x)", received, &SubsystemStatusText)});
}

void ZelTest::SendTestFailedMsgForUnexpectedCartState(uint32_t expected, uint32_t received, uint8_t cartridge) {
    StoreAndThrow(kUnexpectedCartridgeState, "Unexpected memory cartridge state",
                  {strprintf(Translate("Memory cartridge %d state").c_str(), cartridge),
                   ValueLine("Expected state = (0x%02x)", expected, &CartridgeStateText),
                   ValueLine("Received state = (0x%02x)", received, &CartridgeStateText)});
}

void ZelTest::SendTestFailedMsgForUnexpectedCartHealth(uint32_t expected, uint32_t received, uint8_t cartridge) {
    StoreAndThrow(kUnexpectedCartridgeHealth, "Unexpected memory cartridge health",
                  {strprintf(Translate("Memory cartridge %d health").c_str(), cartridge),
                   ValueLine("Expected health = (0x%02x)", expected, &CartridgeHealthText),
                   ValueLine("Received health = (0x%02x)", received, &CartridgeHealthText)});
}

void ZelTest::SendTestFailedMsgForUnexpectedDIMMStatus(uint32_t expected, uint32_t received, uint8_t dimm,
                                                       uint8_t cartridge) {
    StoreAndThrow(kUnexpectedDimmStatus, kUnexpectedDimmStatusTitle,
                  {strprintf(Translate("Memory DIMM %d (cartridge %d) status").c_str(), dimm, cartridge),
                   ValueLine("Expected status = (0x%02x)", expected, &DimmStatusText),
                   ValueLine("Received status = (0x%02x)", received, &DimmStatusText)});
}

void ZelTest::SendTestFailedMsgForUnableToGetCartStatus(uint8_t cartridge) {
    StoreAndThrow(kDriverDidNotProcess, kDriverDidNotProcessTitle,
                  WithDriverLines({strprintf(
                      Translate("Unable to get ZEL resilient memory cartridge %d status data").c_str(), cartridge)}));
}

void ZelTest::SendTestFailedMsgForUnableToGetDIMMStatus(uint8_t dimm, uint8_t cartridge) {
    StoreAndThrow(kDriverDidNotProcess, kDriverDidNotProcessTitle,
                  WithDriverLines({strprintf(
                      Translate("Unable to get ZEL resilient memory DIMM %d (cartridge %d) status data").c_str(), dimm,
                      cartridge)}));
}

void ZelTest::SendTestFailedMsgForMissingEKLEvent(uint16_t eventClass, uint16_t code) {
    StoreAndThrow(
        kMissingEvent, kNoSwitchoverTitle,
        WithDriverLines({strprintf(Translate("Missing EKL event (class %d, code %d)").c_str(), eventClass, code),
                         " = " + EventText(code)}));
}
