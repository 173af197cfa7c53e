// The ROM-based memory self test: the system firmware's own memory test, which only the firmware
// can run, while the machine restarts. So the test runs twice, on either side of a reboot: the
// arming run sets the firmware's variables and reboots; the run after it reads what the firmware
// left there and empties them.
#pragma once

#include <cstdint>
#include <string>

#include "framework/numeric_parameter.h"
#include "framework/parameter.h"
#include "host/xml.h"
#include "memory/coded_test.h"

class TotalMemoryDevice;

/// Arms the firmware's memory self test and reboots; once the firmware has left its results,
/// fails on the first memory error it found or on a selected test that did not run.
class MemBistTest : public Stored<MemBistTest, CodedTest> {
public:
    /// What a result run stores; each run starts from none.
    static constexpr uint32_t kNoFailure = 0, kMemoryError = 53, kTestsNotRun = 54;

    MemBistTest() = default;
    explicit MemBistTest(TotalMemoryDevice* device);
    /// The copy keeps the failure code; SetParameters declares its parameters before a run.
    MemBistTest(const MemBistTest& other) : Stored(other) {}
    MemBistTest& operator=(const MemBistTest& other) {
        if (this != &other) CodedTest::operator=(other);
        return *this;
    }

    const char* GetRealClassName() const override { return "MemBistTest"; }
    bool LocksDevice() override { return true; }
    /// Also decides which run comes next: the result run while the firmware's variables hold
    /// anything, else the arming run.
    void SetParameters() override;
    bool DoRun(const XmlObject& command) override;

    /// True while a variable of the self-test set holds a byte that is not zero.
    bool PreviouslyRan();
    /// How long the firmware may take, and that the machine will reboot.
    static std::string GetPromptTimeString(bool timeBased, int count);
    /// Arms the self test and reboots once the operator agrees; returns only when the reboot
    /// does. Refused, or failing before the reboot, it leaves the self-test set empty and throws.
    void RunRomBasedTests();
    /// Empties the self-test set; false when the firmware kept one of its variables.
    bool ClearEVs();

    // The result run: each ends with the self-test set emptied.
    bool GetResultsFromRom();
    [[noreturn]] void ProcessIncompleteTestsError(unsigned short selected, unsigned short completed);
    /// Throws the first error record, once it is counted in the failing DIMM's SPD error log;
    /// returns when the firmware left none.
    void ProcessErrors();
    /// The mask of the tests that the firmware completed; sets runMeNow when it completed any.
    unsigned short RomTestsFinished();

private:
    BooleanParameter membistTimeBased;
    NumericParameter<int> membistTimeOrLoop;
    NumericParameter<unsigned int> membistSeed;
};
