// A bench for the DIMM tests: a simulated machine that a case describes, written to a working
// directory of the case's own; a memory component whose records the case gives, with a total
// memory device; and a run's outcome as the host reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "framework/test.h"
#include "host/machine/simulated/simulated_machine.h"
#include "memory/mem_device.h"
#include "memory/memory_test_component.h"
#include "memory/support/component_run.h"
#include "memory/support/memory_machine.h"
#include "memory/support/stored_test.h"
#include "memory/total_memory_device.h"

namespace dimm_bench {

constexpr uint8_t kDdr2 = 8, kDdr3 = 11;

/// A whole SPD image in the description's hexadecimal form: zero but the memory type and the
/// bytes given, so that nothing reads as erased.
std::string SpdData(uint8_t memoryType, std::initializer_list<std::pair<int, uint8_t>> bytes = {});

using memory_test::Outcome;

/// The description of machines/server.xml, its SPD images named by absolute paths, so that a
/// changed copy reads them from anywhere.
std::string ServerDescription();
/// The text with every occurrence of what replaced by with; a case that changes nothing is a
/// fault in the case.
std::string Replaced(std::string text, const std::string& what, const std::string& with);

class Bench : public testing::Test {
protected:
    Bench();
    ~Bench() override;

    /// Makes <machine attributes>elements</machine> the current machine.
    host::SimulatedMachine& Describe(const std::string& attributes, const std::string& elements);
    /// Makes the machine of a description file the current one.
    host::SimulatedMachine& Load(const std::string& file);
    /// Makes the machine of a whole description the current one.
    host::SimulatedMachine& DescribeWhole(const std::string& description);
    /// Writes the whole description into the working directory, for a machine to read.
    std::string WriteDescription(const std::string& description) const;
    /// Makes the machine, played from a description, the current one.
    host::SimulatedMachine& Play(std::unique_ptr<host::SimulatedMachine> played);
    /// The total memory device that an id command builds on the current machine.
    TotalMemoryDevice& Identify();

    /// Appends a memory device record of a populated socket.
    MemDevice& AddRecord(int board, int dimm, const std::string& locator, uint8_t i2cChannel = 0,
                         uint8_t i2cAddress = 0);
    void ClearRecords();
    /// Runs the test once, without retries, with the command's further attributes.
    static Outcome Run(::Test& test, const std::string& attributes = "");

    memory_test::WorkingDirectory directory;
    MemoryTestComponent component;
    TotalMemoryDevice device{"memory"};
    host::SimulatedMachine* machine = nullptr;

private:
    std::optional<memory_test::InstalledMachine> mInstalled;
};

/// A test's stored form is its class name, the test part and its failure code 0, and a device
/// that owns one restores it as a test of its class that belongs to the restored device. Files
/// go to the working directory.
template <class StoredTest>
void ExpectStoredWithItsFailureCode(const std::string& className) {
    StoredTest alone;
    EXPECT_EQ(alone.GetRealClassName(), className);
    memory_test::WriteWholeAndTestPart(alone, "whole", "part");
    // The fields, and the code as 4 bytes.
    EXPECT_EQ(memory_test::FileBytes("whole"),
              memory_test::NewObjectHeader(className) + memory_test::FileBytes("part") + std::string(4, '\0'));
    // The parameters are not stored: a test declares them again before it runs.
    memory_test::ExpectRestoredWithItsDevice<StoredTest>(memory_test::Parameters::declaredAgain);
}

}  // namespace dimm_bench
