// What the tests that run the memory component share: the component as the process's own, the
// DIMM records a case gives it, the library's entry points, and a run's outcome as the host reads
// it.
#pragma once

#include <cstdint>
#include <string>

#include "memory/mem_device.h"
#include "memory/memory_test_component.h"

namespace memory_test {

/// Makes the component the process's own, with the events it sends going nowhere.
void MakeCurrent(MemoryTestComponent& component);

/// Appends a memory device record whose first address range is [startK, endK) in kilobytes, for
/// the case to fill in.
MemDevice& AppendRecord(MemoryTestComponent& component, uint64_t startK = 0, uint64_t endK = 0);
/// Deletes every record.
void ClearRecords(MemoryTestComponent& component);

/// Initializes the library's component through its entry points, with the initialize command's
/// further attributes, and has the events it sends go nowhere.
void StartComponent(const std::string& attributes = "");
/// The library's reply to the command, through its entry point.
std::string Execute(const std::string& command);

/// A run's result as the host reads it.
struct Outcome {
    explicit Outcome(const std::string& text);

    std::string state;
    std::string errorTitle;
    std::string errorDescription;  // with what the test base adds to it
    std::string output;
};

}  // namespace memory_test
