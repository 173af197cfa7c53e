// The memory protection test base: construction, stored form, the frame of a run and the
// failure that a stored code stands for.
#include "memory/protection/zel_test.h"

#include "host/errors.h"
#include "host/hardware.h"
#include "host/text.h"
#include "host/timing.h"
#include "memory/total_memory_device.h"

namespace {

constexpr short kClosingPauseMS = 500;

struct StoredFailure {
    uint32_t code;
    const char* title;
};

// The codes 81 to 86 are thrown with titles of their own when they are stored, and so have none
// here.
constexpr StoredFailure kStoredFailures[] = {
    {kMemoryCompareMismatch, "Memory compare mismatch"},
    {kLedsNotFunctional, kLedsNotFunctionalTitle},
    {kHealthDriverNotLoaded, kHealthDriverNotLoadedTitle},
    {kDriverDidNotProcess, kDriverDidNotProcessTitle},
    {kOnlineSpareNotConfigured, "Zelguard mode is not configured for online spare"},
    {kMirroredNotConfigured, kMirroredNotConfiguredTitle},
    {kRaidNotConfigured, "Zelguard mode is not configured for RAID mode"},
    {kErrorCorrectionCode, "Error correction code"},
    {kDriverNotLoaded, "Driver not loaded"},
    {kMemoryAllocation, "Memory allocation"},
    {kDriverCommandFailed, kDriverDidNotProcessTitle},
    {kInvalidParameters, "Invalid parameters"},
};

const char* TitleOf(uint32_t code) {
    for (const StoredFailure& failure : kStoredFailures)
        if (failure.code == code) return failure.title;
    return "Unknown";
}

}  // namespace

ClassRegistrar<ZelTest> ZelTestClassRegistrar;

ZelTest::ZelTest(const std::string& name, TotalMemoryDevice* device) : Stored(name, device) {
    interactive = complete = singleThread = true;
}

ZelTest::ZelTest() = default;

void ZelTest::CheckForErrors() {
    if (errorCode != kNoFailure) throw KelError(TitleOf(errorCode), "", "");
}

bool ZelTest::RunChecks(const std::function<void()>& checks) {
    // A failure stored by an earlier run or try was that one's.
    errorCode = kNoFailure;
    SetProgress(0, 100);
    checks();
    SleepMS(kClosingPauseMS);
    CheckForErrors();
    SetProgress(100, 100);
    return errorCode == kNoFailure;
}

void ZelTest::Acknowledge(const char* text) {
    PromptUser(Translate(text), Translate("OK"));
}

bool ZelTest::BetweenPrompts(const char* before, const char* after, const std::function<bool()>& step) {
    Acknowledge(before);
    const bool result = step();
    Acknowledge(after);
    return result;
}

bool ZelTest::HealthDriverLoaded() {
    return dvmIsHealthAvailable() || StoreFailure(kHealthDriverNotLoaded);
}
