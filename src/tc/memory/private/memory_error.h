// One memory compare mismatch: thrown by an algorithm, turned into the test's error by the driver.
#pragma once

#include <cstdint>
#include <string>

#include "host/errors.h"

class MemDevice;

/// The details log of compare mismatches, relative to the working directory.
extern char* dbgfilename;

/// Adds the text to the end of the details log. A log that cannot be written, or that is no
/// regular file or a symbolic link, costs the text, which the debug output says, never the
/// report of the mismatch.
void AppendToDetailsLog(const std::string& text);

class MemoryError {
public:
    MemoryError() = default;
    /// For a mismatch of a seeded pass; errorType stays empty.
    MemoryError(void* address, unsigned long long expected, unsigned long long actual, const std::string& description,
                unsigned long long seed);
    MemoryError(void* address, unsigned long long expected, unsigned long long actual, const std::string& description,
                std::string errorType);
    virtual ~MemoryError();

    void SetSeed(unsigned long long value) { seed = value; }
    unsigned long long GetSeed() const { return seed; }

    /// The banks and DIMMs of the modules whose address ranges hold the failing address, joined by
    /// "or"; the empty text when the firmware maps no module there.
    std::string GetFailingDimmString(MemDevice** devices, int count) const;
    KelError GetKelError(MemDevice** devices, int count) const;

    uint64_t physicalAddress = 0;
    uint64_t expected = 0;
    uint64_t actual = 0;
    std::string errorType;
    uint64_t seed = 0;
};
