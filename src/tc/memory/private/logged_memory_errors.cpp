#include "memory/private/logged_memory_errors.h"

#include <algorithm>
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

// A board's count holds its modules' errors again, so that only the first place that counted a
// corrected error is weighed against the module's log. An uncorrected error is never set aside.
std::optional<LoggedMemoryError> MemoryErrorCounts::FirstError() const {
    for (const MemoryErrorCount& count : mCounts)
        if (count.uncorrected > 0) return LoggedMemoryError{count.board, count.dimm, true};
    const auto corrected =
        std::ranges::find_if(mCounts, [](const MemoryErrorCount& count) { return count.corrected > 0; });
    if (corrected == mCounts.end() || !ErrorMatchesSpdInfo(corrected->board, corrected->dimm)) return std::nullopt;
    return LoggedMemoryError{corrected->board, corrected->dimm, false};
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
