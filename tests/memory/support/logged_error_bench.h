// A bench for the tests that report errors the system has logged: a machine with the firmware's
// counts of memory errors, SPD bytes behind ROM calls, DIMM records of the resilient-memory
// driver, an 82875 host bridge that can log an ECC error and a management controller with a
// system event log; a memory component whose records the case gives, with a total memory device;
// and a run's outcome as the host reads it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/test.h"
#include "host/hardware.h"
#include "host/machine/machine.h"
#include "host/xml.h"
#include "memory/mem_device.h"
#include "memory/memory_test_component.h"
#include "memory/support/component_run.h"
#include "memory/support/memory_machine.h"
#include "memory/support/stored_test.h"
#include "memory/total_memory_device.h"

namespace logged_error_bench {

/// An event of the system event log: its sensor type and the sensor-specific offset that event
/// data 1 carries.
struct Event {
    uint8_t sensorType;
    uint8_t offset;
};
constexpr uint8_t kMemorySensor = 0x0C, kTemperatureSensor = 0x01;

class Machine : public host::Machine {
public:
    std::string SmbiosXml() override { return "<structure name='SMBIOS'/>"; }
    bool IsHealthAvailable() override { return health; }
    bool IsIpmiAvailable() override { return ipmi; }
    std::optional<std::vector<MemoryErrorCount>> MemoryErrorCounts() override { return errorCounts; }
    std::optional<uint8_t> ReadSpdByte(int board, int dimm, int offset) override;
    bool ReadResMemRecord(ResMemRecord kind, int board, int dimm, std::vector<uint8_t>& out) override;
    uint32_t ReadPciConfig(int bus, int device, int function, int offset, int width) override;
    void WritePciConfig(int bus, int device, int function, int offset, int width, uint32_t value) override;
    /// Answers Get SEL Info and Get SEL Entry from events.
    std::optional<host::IpmiReply> SendIpmi(uint8_t netFn, uint8_t command, const std::vector<uint8_t>& data) override;
    /// The log as the host reads it from the controller.
    std::string SelXml() override;
    void Sleep(unsigned int) override {}

    /// The host bridge is there, and has logged no error.
    void InstallHostBridge();
    /// The host bridge logs a corrected error in the page at the address.
    void LogEccErrorAt(uint32_t address);
    /// The host bridge is gone again.
    void ForgetEccLog() { mHostBridge = AbsentFunction(); }
    /// Its error status still shows an ECC error: no decoder has cleared it.
    bool EccErrorLogged();
    /// An SPD error log in the DDR2 place of the DIMM's SPD behind ROM calls, with its two
    /// status bytes.
    void SetSpdErrorLog(int board, int dimm, uint8_t singleBit, uint8_t multiBit);
    /// The driver's record of a module present at board and DIMM, with that SPD.
    void SetDriverDimm(int board, int dimm, const std::array<uint8_t, 256>& image, bool validSpd = true);

    bool health = false;
    bool ipmi = false;
    /// The firmware's counts of memory errors: by default it keeps them, and has counted none.
    std::optional<std::vector<MemoryErrorCount>> errorCounts = std::vector<MemoryErrorCount>{};
    std::map<std::tuple<int, int, int>, uint8_t> spd;                // by board, DIMM and offset
    std::map<std::pair<int, int>, _RESMEM_DIMM_CONFIG> driverDimms;  // by board and DIMM
    std::vector<Event> events;
    int controllerAnswersLeft = -1;  // the management controller falls silent after these; -1 never

private:
    void Set(int offset, int width, uint32_t value);

    std::array<uint8_t, 256> mHostBridge = AbsentFunction();
    static std::array<uint8_t, 256> AbsentFunction();
};

/// A run's result as the host reads it.
using memory_test::Outcome;

/// The machine and a memory component with a total memory device, the process's own for one test.
class Bench : public testing::Test {
protected:
    Bench();
    ~Bench() override;

    /// Appends a record of board and DIMM whose address range is [startK, endK) in kilobytes.
    MemDevice& AddRecord(int board, int dimm, uint64_t startK = 0, uint64_t endK = 0);
    /// Runs the device's test of that name as a runTest command with these attributes does; by
    /// default once, without retries.
    Outcome Run(const std::string& test, const std::string& attributes = "retries='0'");

private:
    std::unique_ptr<Machine> mOwned = std::make_unique<Machine>();

protected:
    Machine& machine = *mOwned;

private:
    memory_test::InstalledMachine mInstalled{std::move(mOwned)};

protected:
    memory_test::WorkingDirectory directory;
    MemoryTestComponent component;
    TotalMemoryDevice device{"memory"};
};

/// A test's stored form is its class name and the test part alone, and a device that owns one
/// restores it as a test of its class that belongs to the restored device. Files go to the
/// working directory.
template <class StoredTest>
void ExpectStoredAsTheTestPartAlone(const std::string& className) {
    StoredTest alone;
    alone.SetParameters();
    EXPECT_EQ(alone.GetRealClassName(), className);
    memory_test::WriteWholeAndTestPart(alone, "whole", "part");
    // Then the fields.
    EXPECT_EQ(memory_test::FileBytes("whole"),
              memory_test::NewObjectHeader(className) + memory_test::FileBytes("part"));
    memory_test::ExpectRestoredWithItsDevice<StoredTest>(memory_test::Parameters::stored);
}

}  // namespace logged_error_bench
