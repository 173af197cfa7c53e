/*
 * Reads short text files and recognises numbered directory entries, keeping no state between
 * calls.
 */
#include "host/machine/files.h"

#include <cstdint>
#include <vector>

namespace host {

namespace {

// Sysfs attributes are one page at most.
constexpr size_t kAttributeBytes = 4096;

}  // namespace

std::optional<std::string> ReadFirstLine(const std::string& path) {
    const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, kAttributeBytes);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    // Without a newline, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find('\n'));
}

bool IsNumberedEntry(const std::string& name, std::string_view prefix) {
    // The size test demands at least one digit: "memory" alone fails and "memory12" passes, while
    // "memory1x" fails the digit search.
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

}  // namespace host
