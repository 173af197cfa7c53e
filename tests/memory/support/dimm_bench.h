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
#include "host/persist.h"
#include "memory/mem_device.h"
#include "memory/memory_test_component.h"
#include "memory/support/memory_machine.h"
#include "memory/total_memory_device.h"

namespace dimm_bench {

constexpr uint8_t kDdr2 = 8, kDdr3 = 11;

/// A whole SPD image in the description's hexadecimal form: zero but the memory type and the
/// bytes given, so that nothing reads as erased.
std::string SpdData(uint8_t memoryType, std::initializer_list<std::pair<int, uint8_t>> bytes = {});

/// A run's result as the host reads it.
struct Outcome {
    explicit Outcome(const std::string& text);

    std::string state;
    std::string errorTitle;
    std::string errorDescription;
    std::string output;
};

class Bench : public testing::Test {
protected:
    Bench();
    ~Bench() override;

    /// Makes <machine attributes>elements</machine> the current machine.
    host::SimulatedMachine& Describe(const std::string& attributes, const std::string& elements);
    /// Makes the machine of a description file the current one.
    host::SimulatedMachine& Load(const std::string& file);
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

/// The file's bytes.
std::string FileBytes(const std::string& path);

/// A test's stored form is its class name, the test part and its failure code 0, and a device
/// that owns one restores it as a test of its class that belongs to the restored device. Files
/// go to the working directory.
template <class StoredTest>
void ExpectStoredWithItsFailureCode(const std::string& className) {
    const StoredTest alone;
    EXPECT_EQ(alone.GetRealClassName(), className);
    {
        optstream whole("whole");
        whole << static_cast<const Persistent*>(&alone);
        whole.close();
        optstream part("part");
        StoredTest(alone).Test::ReadAndWrite(part, store, 0);
        part.close();
    }
    // A new-object mark, the name as a string, the fields, and the code as 4 bytes.
    const auto length = static_cast<uint32_t>(className.size());
    const std::string header =
        std::string(1, '\x01') + std::string(reinterpret_cast<const char*>(&length), sizeof length) + className;
    EXPECT_EQ(FileBytes("whole"), header + FileBytes("part") + std::string(4, '\0'));

    TotalMemoryDevice owner("memory");
    owner.AddTest(new StoredTest(&owner));
    {
        optstream out("device");
        out << static_cast<const Persistent*>(&owner);
        out.close();
    }
    iptstream in("device");
    const std::unique_ptr<TotalMemoryDevice> restored = in.ReadRoot<TotalMemoryDevice>();
    ASSERT_EQ(restored->Tests().size(), 1u);
    auto* back = dynamic_cast<StoredTest*>(restored->Tests().front());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetDevice(), restored.get());
    // The parameters are not stored: a test declares them again before it runs.
    back->SetParameters();
    EXPECT_EQ(back->GetXmlString(), owner.Tests().front()->GetXmlString());
}

}  // namespace dimm_bench
