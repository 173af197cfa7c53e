// The memory errors that the machine has logged, as the firmware or the kernel counts them and
// the memory controller's registers hold them: the ECC test reports what the system has logged,
// and a pattern test what was counted during its own run.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/errors.h"
#include "host/hardware.h"

class MemDevice;
class MemEcc;

/// A logged memory error and where it was logged, in the numbering of the memory device records'
/// bankNumber and moduleNumber.
struct LoggedMemoryError {
    std::optional<int> board;  // nothing where it cannot be told
    int dimm;                  // MemEcc::kUnknownDimm where it cannot be told
    bool uncorrected;
    const MemDevice* module = nullptr;  // the record of the module, where one is known

    /// The title of the test error that reports it.
    std::string Title() const;
    /// "Board", the separator and the board, then `between`, then "DIMM", the separator and the
    /// DIMM; "DIMM" alone where the board cannot be told. Where other modules among the records
    /// have the same numbers, the module's name follows, or how many modules the numbers fit.
    std::string Place(std::string_view separator, std::string_view between, std::span<MemDevice* const> records) const;
};

/// One reading of the firmware's or the kernel's memory error counts.
class MemoryErrorCounts {
public:
    /// The counts now; nothing where the machine keeps none.
    static std::optional<MemoryErrorCounts> Read();

    /// What was counted after the earlier reading. A count that fell was reset in between, so
    /// that all of it is new.
    MemoryErrorCounts Since(const MemoryErrorCounts& earlier) const;
    /// The first place that counted an uncorrected error; else the first that counted a
    /// corrected one of its own and whose module's SPD error log, where it exists, records one.
    /// A count in its counter's numbering is placed by its label among the records.
    std::optional<LoggedMemoryError> FirstError(std::span<MemDevice* const> records) const;

private:
    explicit MemoryErrorCounts(std::vector<MemoryErrorCount> counts) : mCounts(std::move(counts)) {}

    /// The error that the count holds, with its board and module found among the records.
    LoggedMemoryError ErrorOf(const MemoryErrorCount& count, std::span<MemDevice* const> records,
                              bool uncorrected) const;

    std::vector<MemoryErrorCount> mCounts;
};

/// The error that the memory controller logged, as the decoder reads it; a decoder that clears
/// the controller's status leaves nothing for the next.
std::optional<LoggedMemoryError> ControllerError(MemEcc& decoder);

/// The error of a test that judges by the logged errors alone and could read none of them.
KelError NoErrorSourceRead();

/// True where the errors that the memory makes can be seen without comparing it: the firmware or
/// the kernel counts them, or the memory controller is one whose error registers the chipset
/// decoder reads.
bool MemoryErrorsCanBeSeen();
