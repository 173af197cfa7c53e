#include "memory/private/logged_memory_errors.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "host/text.h"
#include "memory/memory_utilities.h"
#include "memory/private/mem_ecc.h"

std::string LoggedMemoryError::Title() const {
    return uncorrected ? Translate("Uncorrectable ECC error") : "Error correction code";
}

std::optional<MemoryErrorCounts> MemoryErrorCounts::Read() {
    std::vector<MemoryErrorCount> counts;
    if (!dvmGetMemoryErrorCounts(counts)) return std::nullopt;
    return MemoryErrorCounts(std::move(counts));
}

MemoryErrorCounts MemoryErrorCounts::Since(const MemoryErrorCounts& earlier) const {
    const auto since = [](uint64_t now, uint64_t before) { return now >= before ? now - before : now; };
    std::vector<MemoryErrorCount> counted = mCounts;
    for (MemoryErrorCount& count : counted) {
        const auto before = std::ranges::find_if(earlier.mCounts, [&](const MemoryErrorCount& each) {
            return each.board == count.board && each.dimm == count.dimm;
        });
        if (before == earlier.mCounts.end()) continue;  // a place that appeared since: all of it is new
        count.corrected = since(count.corrected, before->corrected);
        count.uncorrected = since(count.uncorrected, before->uncorrected);
    }
    return MemoryErrorCounts(std::move(counted));
}

namespace {

// A board's count (DIMM 99) holds its modules' errors again: its own are those beyond theirs,
// which no module could be given.
uint64_t OwnCorrected(const std::vector<MemoryErrorCount>& counts, const MemoryErrorCount& place) {
    if (place.dimm != MemEcc::kUnknownDimm) return place.corrected;
    uint64_t modules = 0;
    for (const MemoryErrorCount& each : counts)
        if (each.board == place.board && each.dimm != MemEcc::kUnknownDimm) modules += each.corrected;
    return place.corrected > modules ? place.corrected - modules : 0;
}

}  // namespace

// A module whose own log contradicts its corrected errors is passed over, and the next place
// that counted one is weighed in its turn. An uncorrected error is never set aside.
std::optional<LoggedMemoryError> MemoryErrorCounts::FirstError() const {
    for (const MemoryErrorCount& count : mCounts)
        if (count.uncorrected > 0) return LoggedMemoryError{count.board, count.dimm, true};
    for (const MemoryErrorCount& count : mCounts)
        if (OwnCorrected(mCounts, count) > 0 && ErrorMatchesSpdInfo(count.board, count.dimm))
            return LoggedMemoryError{count.board, count.dimm, false};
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
    std::vector<MemoryErrorCount> counts;
    return dvmGetMemoryErrorCounts(counts) || MemEcc::KnowsController();
}
