// Corrected memory errors from the kernel's EDAC counters. The counters run from boot, or from
// when the driver was loaded or its counters were reset, and a corrected error is one that the
// system has logged: any count above 0, whenever it was made, reported at every asking as the
// firmware reports what it has logged. Starting from what a process saw first would hide every
// error from before it, and each run of the runner is a new process.
//
// EDAC's numbers become the firmware's board and DIMM as follows:
//   board  the memory controller's number, N of mcN. A machine with one controller has its
//          memory on the system board, board 0. Where there are several, their numbers are the
//          kernel's, which need not be the firmware's processors or boards.
//   DIMM   the module's number M of mcN/dimmM, plus 1, where the driver counts per module: the
//          firmware's DIMMs count from 1 within their board. Drivers that count per rank
//          (mcN/rankM) or only per chip-select row (mcN/csrowM, chK) cannot say which module a
//          rank belongs to, and an error that no module's count holds (ce_noinfo_count) has no
//          place at all: these name DIMM 99, the mark for a DIMM that cannot be told.
// The first controller in the kernel's order with a corrected error decides, and within it the
// first module that counts one.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <vector>

#include "host/machine/files.h"
#include "host/machine/linux/linux_machine.h"

namespace host {

namespace {

constexpr const char* kMemoryControllers = "sys/devices/system/edac/mc";
constexpr std::string_view kControllerPrefix = "mc", kModulePrefix = "dimm";
constexpr const char* kControllerCount = "ce_count";
constexpr const char* kModuleCount = "dimm_ce_count";
constexpr int kUnknownDimm = 99;

struct NumberedEntry {
    int number;
    std::filesystem::path path;
};

/// The entries of the directory named by the prefix and a number, in the order of their numbers.
std::vector<NumberedEntry> NumberedEntries(const std::filesystem::path& directory, std::string_view prefix) {
    std::vector<NumberedEntry> entries;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsNumberedEntry(name, prefix)) continue;
        int number = 0;
        if (std::from_chars(name.data() + prefix.size(), name.data() + name.size(), number).ec != std::errc()) continue;
        entries.push_back({number, entry.path()});
    }
    std::ranges::sort(entries, {}, &NumberedEntry::number);
    return entries;
}

/// A counter attribute; one that cannot be read counts nothing.
bool CountsAny(const std::filesystem::path& attribute) {
    const std::optional<std::string> text = ReadFirstLine(attribute.string());
    uint64_t count = 0;
    return text && std::from_chars(text->data(), text->data() + text->size(), count).ec == std::errc() && count > 0;
}

}  // namespace

std::optional<CorrectedError> LinuxMachine::CorrectedMemoryError() {
    for (const NumberedEntry& controller : NumberedEntries(Path(kMemoryControllers), kControllerPrefix)) {
        for (const NumberedEntry& module : NumberedEntries(controller.path, kModulePrefix)) {
            if (CountsAny(module.path / kModuleCount)) return CorrectedError{controller.number, module.number + 1};
        }
        if (CountsAny(controller.path / kControllerCount)) return CorrectedError{controller.number, kUnknownDimm};
    }
    return std::nullopt;
}

}  // namespace host
