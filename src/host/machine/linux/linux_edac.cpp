// Memory errors from the kernel's EDAC counters. The counters run from boot, or from when the
// driver was loaded or its counters were reset: what they hold is what the system has logged,
// and a test that asks what was logged during its run compares two readings of them. A machine
// without an EDAC memory controller keeps no counts at all, which is not the same as counting
// none.
//
// EDAC's numbers are its own. A driver that reads the firmware's tables puts every module of the
// machine on mc0, and drivers of real controllers number them in the order they were found: mcN
// is no board and dimmM no DIMM of the firmware's. So the counts keep EDAC's numbers as the
// counter's (N, and M of mcN/dimmM), and each module's count carries its dimm_label, the one
// thing that may tell which of the firmware's modules it is: the driver that reads the firmware's
// tables sets it from the module's bank locator and locator, and an operator may set it too.
// Drivers that count per rank (mcN/rankM) or only per chip-select row (mcN/csrowM, chK) cannot
// say which module a rank belongs to, and an error that no module's count holds
// (ce_noinfo_count, ue_noinfo_count) has no place at all: the controller's own counts, which hold
// every error that it counted, stand for these. Each controller's modules come before the
// controller, so that an error that a module counted is named by its module.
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
constexpr const char* kControllerCorrected = "ce_count";
constexpr const char* kControllerUncorrected = "ue_count";
constexpr const char* kModuleCorrected = "dimm_ce_count";
constexpr const char* kModuleUncorrected = "dimm_ue_count";
constexpr const char* kModuleLabel = "dimm_label";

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

/// A counter attribute; nothing where it cannot be read.
std::optional<uint64_t> Count(const std::filesystem::path& attribute) {
    const std::optional<std::string> text = ReadFirstLine(attribute.string());
    uint64_t count = 0;
    if (!text || std::from_chars(text->data(), text->data() + text->size(), count).ec != std::errc())
        return std::nullopt;
    return count;
}

}  // namespace

std::optional<std::vector<MemoryErrorCount>> LinuxMachine::MemoryErrorCounts() {
    const std::vector<NumberedEntry> controllers = NumberedEntries(Path(kMemoryControllers), kControllerPrefix);
    if (controllers.empty()) return std::nullopt;
    std::vector<MemoryErrorCount> counts;
    for (const NumberedEntry& controller : controllers) {
        // The kernel gives every controller both counts. Where one cannot be read, what the
        // controller counted is not known, which is not the same as its counting none.
        const std::optional<uint64_t> corrected = Count(controller.path / kControllerCorrected);
        const std::optional<uint64_t> uncorrected = Count(controller.path / kControllerUncorrected);
        if (!corrected || !uncorrected) return std::nullopt;
        // A module's counts only place an error: its controller's count holds it all the same.
        for (const NumberedEntry& module : NumberedEntries(controller.path, kModulePrefix)) {
            counts.push_back({.board = controller.number,
                              .dimm = module.number,
                              .corrected = Count(module.path / kModuleCorrected).value_or(0),
                              .uncorrected = Count(module.path / kModuleUncorrected).value_or(0),
                              .counterNumbering = true,
                              .label = ReadFirstLine((module.path / kModuleLabel).string()).value_or("")});
        }
        counts.push_back({.board = controller.number,
                          .dimm = kControllerCount,
                          .corrected = *corrected,
                          .uncorrected = *uncorrected,
                          .counterNumbering = true});
    }
    return counts;
}

}  // namespace host
