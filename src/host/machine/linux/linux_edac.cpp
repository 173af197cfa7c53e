// Corrected memory errors from the kernel's EDAC counters. The counters run from boot, so an
// error is one that raised their sum above what this machine saw last: when it was created, or
// at its last report.
#include <charconv>
#include <filesystem>

#include "host/machine/files.h"
#include "host/machine/linux/linux_machine.h"

namespace host {

namespace {

constexpr const char* kMemoryControllers = "sys/devices/system/edac/mc";
constexpr int kSystemBoard = 0;
// EDAC numbers the DIMMs after its own driver, which need not be the firmware's order, so no
// DIMM is named rather than perhaps the wrong one.
constexpr int kNoDimm = -1;

}  // namespace

uint64_t LinuxMachine::CorrectedErrorCount() const {
    uint64_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Path(kMemoryControllers), error)) {
        if (!IsNumberedEntry(entry.path().filename().string(), "mc")) continue;
        const std::optional<std::string> text = ReadFirstLine(entry.path().string() + "/ce_count");
        uint64_t count = 0;
        if (text && std::from_chars(text->data(), text->data() + text->size(), count).ec == std::errc()) total += count;
    }
    return total;
}

std::optional<CorrectedError> LinuxMachine::CorrectedMemoryError() {
    const uint64_t count = CorrectedErrorCount();
    // A lower sum, after the driver was loaded again, is the new starting point.
    if (count <= mCorrectedErrorsSeen.exchange(count)) return std::nullopt;
    return CorrectedError{kSystemBoard, kNoDimm};
}

}  // namespace host
