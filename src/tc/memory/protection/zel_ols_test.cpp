// The online spare memory test: the configuration, the injection, then the switchover's start
// and its end, each about a minute after the step before.
#include "memory/protection/zel_ols_test.h"

#include "host/hardware.h"
#include "host/text.h"
#include "host/timing.h"
#include "memory/memxml.h"
#include "memory/private/platform_layer.h"
#include "memory/protection/management_events.h"

using resmem::RecordBuffer;

namespace {

// The operator's prompts after the configuration check, in the order the run shows them.
constexpr char kBeforeInjection[] = "Click OK to cause a switchover to the online spare memory bank";
constexpr char kAfterInjection[] = "Completed causing a switchover to the online spare memory bank";
constexpr char kBeforeFirstWait[] =
    "After clicking OK, it will take about 60 seconds to guarantee that switchover to the online spare was "
    "initiated";
constexpr char kBeforeInitiatedCheck[] = "Click OK to verify that switchover to the online spare was initiated";
constexpr char kAfterInitiatedCheck[] = "Completed verifying that switchover to the online spare was initiated";
constexpr char kBeforeSecondWait[] =
    "After clicking OK, it will take about 60 seconds to guarantee that switchover to the online spare was "
    "finished";
constexpr char kBeforeFinishedCheck[] =
    "Click OK to started verifying that switchover to the online spare was finished";
constexpr char kAfterFinishedCheck[] = "Completed verifying that switchover to the online spare was finished";

constexpr unsigned int kInjectedProgress = 33, kInitiatedProgress = 50;

// The injection request and the log search pass as the management driver takes them.
struct InjectionRequest {
    uint8_t arg1, arg2, arg3, arg4;
    uint32_t arg5;
};
constexpr InjectionRequest kInjection{.arg1 = 0x10, .arg2 = 1, .arg3 = 1, .arg4 = 0, .arg5 = 0x17FFFFFF};
constexpr int kEventSearch = 5;

// The firmware gives a switchover about a minute for each step. SleepMS takes a short, so the
// minute is two waits.
constexpr short kFirstWaitMS = 30000, kSecondWaitMS = 31000;

void WaitForTheFirmware() {
    SleepMS(kFirstWaitMS);
    SleepMS(kSecondWaitMS);
}

}  // namespace

ClassRegistrar<ZelOlsTest> ZelOlsTestClassRegistrar;

ZelOlsTest::ZelOlsTest(TotalMemoryDevice* device) : Stored(memxml::zelolsTest, device) {
    caption = Translate("ZEL Online Spare Mode test");
    description = Translate("This test verifies the Online Spare mode of the Zelguard feature.");
}

bool ZelOlsTest::DoRun(const XmlObject&) {
    return RunChecks([this] {
        if (!HealthDriverLoaded() || !SystemIsConfiguredForZELOLS() || !CauseASwitchoverToOLS()) return;
        Acknowledge(kBeforeFirstWait);
        SetProgress(kInjectedProgress, 100);
        WaitForTheFirmware();
        RecordBuffer buffer{};
        if (!VerifySwitchoverToOLSInitiated(buffer)) return;
        Acknowledge(kBeforeSecondWait);
        SetProgress(kInitiatedProgress, 100);
        WaitForTheFirmware();
        VerifySwitchoverToOLSFinished(buffer);
    });
}

// DIMMs 1 and 2 in use, 3 and 4 standing by.
bool ZelOlsTest::SystemIsConfiguredForZELOLS() {
    return SystemIsConfiguredFor(
        {resmem::kOnlineSpareConfigured,
         kOnlineSpareNotConfigured,
         resmem::kOnlineSpareNoFaults,
         resmem::kCartridgeOnlineSpare,
         {{1, resmem::kDimmInUse}, {2, resmem::kDimmInUse}, {3, resmem::kDimmNotInUse}, {4, resmem::kDimmNotInUse}}});
}

bool ZelOlsTest::CauseASwitchoverToOLS() {
    return BetweenPrompts(kBeforeInjection, kAfterInjection, [this] {
        const int result =
            InjectErrorsIntoDimm(kInjection.arg1, kInjection.arg2, kInjection.arg3, kInjection.arg4, kInjection.arg5);
        if (result != kInjectionDone) SendTestFailedMsgForUnableToCauseSwitchover(kInjectionDone, result);
        return true;
    });
}

// DIMM 1 has passed its threshold, and the firmware has engaged the spare bank.
bool ZelOlsTest::VerifySwitchoverToOLSInitiated(RecordBuffer& buffer) {
    return BetweenPrompts(kBeforeInitiatedCheck, kAfterInitiatedCheck, [&] {
        ExpectEvent(ekl::kCorrectableThresholdExceeded);
        if (!EventLogged(ekl::kOnlineSpareEngaged) && !EventLogged(ekl::kOnlineSpareEngagedModuleUnknown))
            SendTestFailedMsgForMissingEKLEvent(ekl::kMemoryEvents, ekl::kOnlineSpareEngaged);
        if (!ExpectSubsystemStatus(resmem::kOnlineSpareFaults, buffer)) return false;
        ExpectCartridgeOnline(resmem::kCartridgeDimmEccError, buffer);
        const ExpectedDimm failing[] = {{1, resmem::kDimmPastPrefailureThreshold}};
        ExpectDimms(failing, buffer);
        return true;
    });
}

// DIMM 2 has left service with DIMM 1, whatever DIMM 1 now reports, and the spare bank is in use.
bool ZelOlsTest::VerifySwitchoverToOLSFinished(RecordBuffer& buffer) {
    return BetweenPrompts(kBeforeFinishedCheck, kAfterFinishedCheck, [&] {
        ExpectEvent(ekl::kOnlineSpareSwitchoverComplete);
        const ExpectedDimm switched[] = {{2, resmem::kDimmNotInUse}, {3, resmem::kDimmInUse}, {4, resmem::kDimmInUse}};
        ExpectDimms(switched, buffer);
        return true;
    });
}

void ZelOlsTest::SendTestFailedMsgForUnableToCauseSwitchover(int expected, int received) {
    if (received == kInjectionNotTaken)
        StoreAndThrow(kDriverDidNotProcess, kDriverDidNotProcessTitle,
                      WithDriverLines({Translate("Driver pass through request for TLQ call failed")}));
    StoreAndThrow(kInjectionRefused, kNoSwitchoverTitle,
                  {Translate("TLQ call AX=0x0212 (Test DIMM Error Injection Ctrl) status"),
                   strprintf(Translate("Expected status = (%d)").c_str(), expected),
                   strprintf(Translate("Received status = (%d)").c_str(), received)});
}

void ZelOlsTest::ExpectEvent(uint16_t code) {
    if (!EventLogged(code)) SendTestFailedMsgForMissingEKLEvent(ekl::kMemoryEvents, code);
}

bool ZelOlsTest::EventLogged(uint16_t code) {
    return FindEKLRecord(ekl::kMemoryEvents, code, kEventSearch, nullptr);
}
