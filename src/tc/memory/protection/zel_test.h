// The base of the memory protection tests: the failure code that a run stores, the texts of the
// firmware's resilient-memory values, the failures that the tests report, and the checks of the
// records that the online spare and RAID tests share.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "memory/coded_test.h"
#include "memory/protection/resilient_memory_records.h"
#include "memory/protection/zel_error_codes.h"

class TotalMemoryDevice;

/// Checks the firmware's memory protection, as its resilient-memory records report it, with the
/// operator's help, and fails with a KelError. Each protection mode has a test derived from it.
class ZelTest : public Stored<ZelTest, CodedTest> {
public:
    ZelTest(const std::string& name, TotalMemoryDevice* device);
    ZelTest();

    const char* GetRealClassName() const override { return "ZelTest"; }
    bool LocksDevice() override { return true; }
    /// The base checks nothing: each mode's test has a run of its own.
    bool DoRun(const XmlObject&) override { return true; }
    /// Throws the title of the stored failure code; returns when none is stored.
    virtual void CheckForErrors();

    // The translated text of a record's value, "Unknown" for one that the firmware does not
    // list; each fills out, cut to len - 1 characters, and returns it.
    static char* GetXlatedString_ResMemDIMMStatus(int status, char* out, int len);
    static char* GetXlatedString_ResMemCartHealth(int health, char* out, int len);
    static char* GetXlatedString_ResMemCartState(int state, char* out, int len);
    static char* GetXlatedString_ResMemSubsysStatus(int status, char* out, int len);

    // The failures. Each stores its code and throws its title, with a description that names
    // what was read and what was expected.
    [[noreturn]] void SendTestFailedMsgForUnexpectedSubsysStatus(uint32_t expected, uint32_t received);
    [[noreturn]] void SendTestFailedMsgForUnexpectedCartState(uint32_t expected, uint32_t received, uint8_t cartridge);
    [[noreturn]] void SendTestFailedMsgForUnexpectedCartHealth(uint32_t expected, uint32_t received, uint8_t cartridge);
    [[noreturn]] void SendTestFailedMsgForUnexpectedDIMMStatus(uint32_t expected, uint32_t received, uint8_t dimm,
                                                               uint8_t cartridge);
    [[noreturn]] void SendTestFailedMsgForUnableToGetCartStatus(uint8_t cartridge);
    [[noreturn]] void SendTestFailedMsgForUnableToGetDIMMStatus(uint8_t dimm, uint8_t cartridge);
    [[noreturn]] void SendTestFailedMsgForMissingEKLEvent(uint16_t eventClass, uint16_t code);

protected:
    /// One run: from no stored failure and progress 0 through the mode's checks, then the
    /// stored failure, if any, and progress 100. True when it passed.
    bool RunChecks(const std::function<void()>& checks);
    /// Asks the operator to acknowledge, with an OK button alone.
    void Acknowledge(const char* text);
    /// Shows the first prompt, runs the step and shows the second unless the step throws.
    bool BetweenPrompts(const char* before, const char* after, const std::function<bool()>& step);

    /// Stores the code and throws the title with the lines as its description.
    [[noreturn]] void StoreAndThrow(uint32_t code, const char* title, const std::vector<std::string>& lines);
    /// The lines, then the two that name the management driver.
    static std::vector<std::string> WithDriverLines(std::vector<std::string> lines);

    // The checks of the records as the platform layer gives them, which the online spare and
    // RAID tests share. A record that does not fit what is expected throws its failure.
    /// The memory cartridge whose protection the tests check.
    static constexpr uint8_t kCheckedCartridge = 1;
    struct ExpectedDimm {
        uint8_t dimm;
        uint32_t status;
    };
    /// What a protection mode's configuration check expects.
    struct ExpectedConfiguration {
        size_t modeField;        // the configuration record's word that says the mode is configured
        uint32_t notConfigured;  // the failure stored when it is 0
        uint32_t subsystemStatus;
        uint32_t cartridgeHealth;
        std::vector<ExpectedDimm> dimms;
    };
    /// True when the records show the machine configured for the mode; false with a failure
    /// stored when a record is missing or the mode is not configured.
    bool SystemIsConfiguredFor(const ExpectedConfiguration& mode);
    /// False, with the failure stored, when the driver gives no status record.
    bool ExpectSubsystemStatus(uint32_t expected, resmem::RecordBuffer& buffer);
    void ExpectCartridgeOnline(uint32_t health, resmem::RecordBuffer& buffer);
    void ExpectDimms(std::span<const ExpectedDimm> dimms, resmem::RecordBuffer& buffer);
    /// False, with the driver's health failure stored, when the management driver is missing.
    bool HealthDriverLoaded();
    bool StoreFailure(uint32_t code) {
        errorCode = code;
        return false;
    }
};
