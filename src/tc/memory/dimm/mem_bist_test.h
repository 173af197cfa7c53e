// The ROM-based memory self test: the system firmware's own memory test, which only the firmware
// can run, while the machine restarts. So the test runs twice, on either side of a reboot: the
// arming run sets the firmware's variables and reboots; the run after it reads what the firmware
// left there and empties them.
#pragma once

#include <cstdint>
#include <string>

#include "framework/numeric_parameter.h"
#include "framework/parameter.h"
#include "framework/test.h"
#include "host/xml.h"

class TotalMemoryDevice;

/// Arms the firmware's memory self test and reboots; once the firmware has left its results,
/// fails on the first memory error it found or on a selected test that did not run.
class MemBistTest : public Stored<MemBistTest, Test> {
public:
    /// What a result run stores; each run starts from none.
    static constexpr uint32_t kNoFailure = 0, kMemoryError = 53, kTestsNotRun = 54;

    MemBistTest() = default;
    explicit MemBistTest(TotalMemoryDevice* device);
    /// The copy keeps the failure code; SetParameters declares its parameters before a run.
    MemBistTest(const MemBistTest& other);
    MemBistTest& operator=(const MemBistTest& other);

    /// The test part, then the failure code.
    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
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

    uint32_t GetErrorCode() const { return errorCode; }

private:
    BooleanParameter membistTimeBased;
    NumericParameter<int> membistTimeOrLoop;
    NumericParameter<unsigned int> membistSeed;
    uint32_t errorCode = kNoFailure;
};
