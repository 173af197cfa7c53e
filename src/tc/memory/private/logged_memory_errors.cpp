#include "memory/private/logged_memory_errors.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "host/text.h"
#include "memory/mem_device.h"
#include "memory/memory_utilities.h"
#include "memory/module_names.h"
#include "memory/private/mem_ecc.h"

std::string LoggedMemoryError::Title() const {
    return uncorrected ? Translate("Uncorrectable ECC error") : "Error correction code";
}

std::string LoggedMemoryError::Place(std::string_view separator, std::string_view between,
                                     std::span<MemDevice* const> records) const {
    std::string place;
    if (board) place = Translate("Board") + std::string(separator) + std::to_string(*board) + std::string(between);
    place += Translate("DIMM") + std::string(separator) + std::to_string(dimm);
    if (module != nullptr) return NumberedModuleText(place, *module, records);
    // The unknown DIMM names no module that another could share it with.
    if (!board || dimm == MemEcc::kUnknownDimm) return place;
    return NumberedModuleText(place, *board, dimm, records);
}

std::optional<MemoryErrorCounts> MemoryErrorCounts::Read() {
    std::vector<MemoryErrorCount> counts;
    if (!dvmGetMemoryErrorCounts(counts)) return std::nullopt;
    return MemoryErrorCounts(std::move(counts));
}

namespace {

bool SamePlace(const MemoryErrorCount& a, const MemoryErrorCount& b) {
    return a.counterNumbering == b.counterNumbering && a.board == b.board && a.dimm == b.dimm;
}

// A board's or a memory controller's own count, which holds its modules' errors again.
bool IsWhole(const MemoryErrorCount& count) {
    return count.dimm == (count.counterNumbering ? kControllerCount : MemEcc::kUnknownDimm);
}

bool BelongsTo(const MemoryErrorCount& module, const MemoryErrorCount& whole) {
    return !IsWhole(module) && module.counterNumbering == whole.counterNumbering && module.board == whole.board;
}

// The whole count's own errors are those beyond its modules', which no module could be given.
uint64_t OwnCorrected(const std::vector<MemoryErrorCount>& counts, const MemoryErrorCount& place) {
    if (!IsWhole(place)) return place.corrected;
    uint64_t modules = 0;
    for (const MemoryErrorCount& each : counts)
        if (BelongsTo(each, place)) modules += each.corrected;
    return place.corrected > modules ? place.corrected - modules : 0;
}

using Modules = std::vector<const MemDevice*>;

// Counters that take their labels from the firmware's tables label a module by its bank locator
// and its locator, a space between them where both are given, and keep only the first characters.
std::string CounterLabel(const MemDevice& record) {
    std::string label = record.firmwareBankLocator;
    if (!label.empty() && !record.deviceLocator.empty()) label += ' ';
    label += record.deviceLocator;
    return label.substr(0, kMemoryErrorLabelLength);
}

Modules Labelled(const Modules& modules, const std::string& label) {
    Modules labelled;
    if (label.empty()) return labelled;
    for (const MemDevice* module : modules)
        if (CounterLabel(*module) == label) labelled.push_back(module);
    return labelled;
}

// The board of the modules where they are all on one; nothing for no modules.
std::optional<int> SharedBoard(const Modules& modules) {
    if (modules.empty()) return std::nullopt;
    const int board = modules.front()->bankNumber;
    if (!std::ranges::all_of(modules, [board](const MemDevice* each) { return each->bankNumber == board; }))
        return std::nullopt;
    return board;
}

}  // namespace

MemoryErrorCounts MemoryErrorCounts::Since(const MemoryErrorCounts& earlier) const {
    const auto since = [](uint64_t now, uint64_t before) { return now >= before ? now - before : now; };
    std::vector<MemoryErrorCount> counted = mCounts;
    for (MemoryErrorCount& count : counted) {
        const auto before =
            std::ranges::find_if(earlier.mCounts, [&](const MemoryErrorCount& each) { return SamePlace(each, count); });
        if (before == earlier.mCounts.end()) continue;  // a place that appeared since: all of it is new
        count.corrected = since(count.corrected, before->corrected);
        count.uncorrected = since(count.uncorrected, before->uncorrected);
    }
    return MemoryErrorCounts(std::move(counted));
}

// A counter's own numbers name no record. A module's label names the one record that it fits, if
// exactly one; else the count is of one of those it fits, or of any module where it fits none. A
// controller's own count is of its modules', where each fits a record. Of these, the board is
// told only where they all share it.
LoggedMemoryError MemoryErrorCounts::ErrorOf(const MemoryErrorCount& count, std::span<MemDevice* const> records,
                                             bool uncorrected) const {
    if (!count.counterNumbering) return {count.board, count.dimm, uncorrected};
    // No error is made in an empty socket.
    const Modules populated = PresentModules(records);
    Modules candidates;
    if (!IsWhole(count)) {
        candidates = Labelled(populated, count.label);
        if (candidates.size() == 1) {
            const MemDevice* module = candidates.front();
            return {module->bankNumber, module->moduleNumber, uncorrected, module};
        }
    } else {
        for (const MemoryErrorCount& module : mCounts) {
            if (!BelongsTo(module, count)) continue;
            const Modules fitting = Labelled(populated, module.label);
            if (fitting.empty()) {
                candidates.clear();
                break;
            }
            candidates.insert(candidates.end(), fitting.begin(), fitting.end());
        }
    }
    return {SharedBoard(candidates.empty() ? populated : candidates), MemEcc::kUnknownDimm, uncorrected};
}

// A module whose own log contradicts its corrected errors is passed over, and the next place
// that counted one is weighed in its turn. An uncorrected error is never set aside.
std::optional<LoggedMemoryError> MemoryErrorCounts::FirstError(std::span<MemDevice* const> records) const {
    for (const MemoryErrorCount& count : mCounts)
        if (count.uncorrected > 0) return ErrorOf(count, records, true);
    for (const MemoryErrorCount& count : mCounts) {
        if (OwnCorrected(mCounts, count) == 0) continue;
        LoggedMemoryError error = ErrorOf(count, records, false);
        // Where the board cannot be told, neither can the log that might contradict the count.
        if (!error.board || ErrorMatchesSpdInfo(*error.board, error.dimm)) return error;
    }
    return std::nullopt;
}

std::optional<LoggedMemoryError> ControllerError(MemEcc& decoder) {
    if (!decoder.IsEccPresent()) return std::nullopt;
    return LoggedMemoryError{decoder.mBoard, decoder.mDimm, false};
}

KelError NoErrorSourceRead() {
    return KelError(Translate("No ECC error source could be read"), "", "");
}

bool MemoryErrorsCanBeSeen() {
    return MemoryErrorCounts::Read().has_value() || MemEcc::KnowsController();
}
