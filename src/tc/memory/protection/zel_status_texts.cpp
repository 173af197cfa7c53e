// The texts of the resilient-memory values, each table indexed by the value.
#include "memory/protection/zel_status_texts.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "host/text.h"
#include "memory/protection/zel_test.h"

namespace {

constexpr const char* kDimmStatusTexts[] = {
    "DIMM not present or initialized",
    "DIMM present, but not in use",
    "DIMM present and in use",
    "DIMM is added",
    "DIMM is upgraded",
    "DIMM should be here, but is not",
    "DIMM does not match with others in a bank",
    "DIMM is not supported",
    "DIMM that violates add/upgrade config rules",
    "DIMM has exceeded prefailure warranty threshold",
    "DIMM does not match with interleaved DIMM",
};

constexpr const char* kCartridgeHealthTexts[] = {
    "no cartridge error",  "cartridge DIMM ECC error",      "cartridge unlock error", "cartridge configuration error",
    "cartridge bus error", "cartridge power error",         "cartridge advanced ECC", "cartridge online spare",
    "cartridge mirrored",  "cartridge mirrored DIMM error", "cartridge memory RAID",  "cartridge RAID DIMM error",
};

constexpr const char* kCartridgeStateTexts[] = {
    "cartridge empty",
    "cartridge offline",
    "cartridge online",
};

constexpr const char* kSubsystemStatusTexts[] = {
    "nonprotected",
    "protected",
    "degraded",
    "rebuilding",
    "DIMM ECC only",
    "mirror active, no DIMM faults",
    "mirror active, DIMM faults present",
    "online spare, no DIMM faults",
    "online spare, DIMM faults present",
    "XOR active, no DIMM faults",
    "XOR active, DIMM faults present",
    "advanced ECC, no ECC errors",
    "advanced ECC, ECC errors present",
};

constexpr size_t kLongestCopiedText = 255;

std::string TextOf(std::span<const char* const> texts, int value) {
    const bool listed = value >= 0 && static_cast<size_t>(value) < texts.size();
    return Translate(listed ? texts[static_cast<size_t>(value)] : "Unknown");
}

char* CopyCut(const std::string& text, char* out, int len) {
    if (len < 1) return out;
    const size_t count = std::min({text.size(), static_cast<size_t>(len) - 1, kLongestCopiedText});
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
    return out;
}

}  // namespace

std::string DimmStatusText(int status) {
    return TextOf(kDimmStatusTexts, status);
}

std::string CartridgeHealthText(int health) {
    return TextOf(kCartridgeHealthTexts, health);
}

std::string CartridgeStateText(int state) {
    return TextOf(kCartridgeStateTexts, state);
}

std::string SubsystemStatusText(int status) {
    return TextOf(kSubsystemStatusTexts, status);
}

char* ZelTest::GetXlatedString_ResMemDIMMStatus(int status, char* out, int len) {
    return CopyCut(DimmStatusText(status), out, len);
}

char* ZelTest::GetXlatedString_ResMemCartHealth(int health, char* out, int len) {
    return CopyCut(CartridgeHealthText(health), out, len);
}

char* ZelTest::GetXlatedString_ResMemCartState(int state, char* out, int len) {
    return CopyCut(CartridgeStateText(state), out, len);
}

char* ZelTest::GetXlatedString_ResMemSubsysStatus(int status, char* out, int len) {
    return CopyCut(SubsystemStatusText(status), out, len);
}
