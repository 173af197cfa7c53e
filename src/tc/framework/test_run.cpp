// A test's run: the tries of its body and the outcome that they come to.

#include <charconv>
#include <limits>
#include <optional>

#include "framework/device.h"
#include "framework/hardware_fault.h"
#include "framework/scope_exit.h"
#include "framework/test.h"
#include "host/errors.h"
#include "host/hardware.h"
#include "host/parse.h"
#include "host/text.h"

namespace {

// The area of errors in what the host asked for, rather than in a device.
constexpr char kFrontEnd[] = "frontEnd";
// What a try that returned false without an error is reported as.
constexpr char kMissingError[] = "Missing Error Description";

// A number attribute read as atoi reads it: its leading number, 0 when there is none.
int LeadingNumber(const std::string& text) {
    int value = 0;
    return StringParseUtility::StringToValue(text, value, 10);
}

// The retries attribute: its leading digits, or 1 when it does not begin with a digit, so
// that a sign or a blank does not count as a number. Too many digits are out of range.
int RetriesFrom(const std::string& text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return 1;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : std::numeric_limits<int>::max();
}

// The output's line for a try that did not pass: its number and what it met.
std::string TryNote(int number, const KelError& met) {
    std::string note = strprintf("%s %d: %s", Translate("Try").c_str(), number, met.GetTitle().c_str());
    if (!met.GetDescription().empty()) note += ", " + met.GetDescription();
    return note + '\n';
}

}  // namespace

std::string Test::Run(XmlObject& command) {
    operationCaption.clear();
    superLED = command.GetAttributeValue(xmldef::superLedTest, "0") != "0";
    errorObject = XmlObject();
    if (device == nullptr) throw KelError("Device not found", "", "");
    if (IsBlocked()) return Block();

    const bool locksDevice = LocksDevice();
    if (locksDevice) device->SetBusyFlag(true);
    // Released however the run ends, also when an event or a handler throws.
    const ScopeExit release{[&] {
        if (locksDevice) device->SetBusyFlag(false);
    }};

    loop = LeadingNumber(command.GetAttributeValue(xmldef::loop, ""));
    recordNum = LeadingNumber(command.GetAttributeValue(xmldef::recordNum, ""));
    canceled = false;
    Begin();
    try {
        return RunTries(command);
    } catch (FrontendError& error) {
        error.CrossReference(kFrontEnd, kFrontEnd);
        SetErrorObject(error);
    } catch (KelError& error) {
        error.CrossReference(device->GetClassName(), name);
        SetErrorObject(error);
    } catch (const char* message) {
        return HandleError(message != nullptr ? message : "");
    } catch (const std::string& message) {
        return HandleError(message);
    } catch (const std::exception& error) {
        return HandleError(error.what());
    } catch (...) {
        return HandleError("");
    }
    return Fail();
}

std::string Test::RunTries(XmlObject& command) {
    retries = romTest ? 0 : RetriesFrom(command.GetAttributeValue(xmldef::retries, "1"));
    if (retries < 0 || retries > kMaxRetries) throw FrontendError(Translate("Parameter outside acceptable range"), "");

    timer.Start();
    DoSetup(command);
    cpu = 0;
    dbgprintf("%s\n", command.GetXmlString().c_str());
    ReadParameters(command);

    bool passed = false;
    // What each try that did not pass met, at the head of every later try's output.
    std::string earlierTries;
    // retries is read before every try: the body may change it with SetRetries.
    for (int attempt = 0; attempt <= retries && !passed; ++attempt) {
        currentTry = attempt + 1;
        command.SetAttribute(xmldef::currentTry, currentTry.load(), 10);
        ClearOutput();
        output << earlierTries;
        if (canceled) break;
        passed = Try(command, attempt, earlierTries);
    }
    DoCleanup(command);
    if (canceled) return Abort();
    return passed ? Pass() : Fail();
}

// One call of the body. A fault of the hardware ends the run at once: memory that failed once is
// not cured by a second try that happens to pass. Any other host error, or a false result, is
// noted for the output while tries remain; from the last try a host error goes on as a copy of
// its host error part, so that a FrontendError of the body counts as the body's failure rather
// than the host's request. A try that the cancellation stopped is neither noted nor reported:
// the run ends canceled.
bool Test::Try(XmlObject& command, int attempt, std::string& earlierTries) {
    bool passed = false;
    bool lasting = false;
    std::optional<KelError> failure;
    try {
        passed = DoRun(command);
    } catch (HardwareFault& fault) {
        failure.emplace(fault);
        lasting = true;
    } catch (KelError& error) {
        failure.emplace(error);
    }
    cpu = dvmGetCurrentCPU();
    dbgprintf("current test running on CPU %d\n", cpu);
    dvmSetTaskAffinity(dvmGetCpuAvailMask());
    if (lasting) throw *failure;
    if (passed || canceled) return passed;
    // A body that lowered retries below this try has made its last one as well.
    if (failure.has_value() && attempt >= retries) throw *failure;
    earlierTries += TryNote(attempt + 1, failure.value_or(KelError(kMissingError, "", "")));
    return false;
}

bool Test::DirectDoRun(const XmlObject& command) {
    ReadParameters(command);
    return DoRun(command);
}

void Test::ReadParameters(const XmlObject& command) {
    {
        const std::lock_guard framing(promptMutex);
        // Declared afresh, so that the list names each parameter once however often it runs.
        parameters.Clear();
        SetParameters();
    }
    parameters.Parse(command);
}

void Test::Begin() {
    SetStatus(xmldef::running);
    SetProgress(0, 100);
}

std::string Test::Pass() {
    SetStatus(xmldef::passed);
    SetProgress(100, 100);
    return GetTestResult().GetXmlString();
}

std::string Test::Fail() {
    SetStatus(xmldef::failed);
    SetProgress(100, 100);
    XmlObject result = GetTestResult();
    // A failed result always says why. This error belongs to the result, not to the test.
    if (result.FindObjects(xmldef::error).empty())
        result.AddObject(XmlObject(KelError(kMissingError, "", "").GetXml()));
    return result.GetXmlString();
}

std::string Test::Block() {
    SetStatus(xmldef::blocked);
    SetProgress(0, 100);
    ClearOutput();
    return GetTestResult().GetXmlString();
}

std::string Test::Abort() {
    SetStatus(xmldef::canceled);
    return GetTestResult().GetXmlString();
}

void Test::SetErrorObject(KelError& error) {
    errorObject = XmlObject(error.GetXml());
    std::string text = device != nullptr && !device->GetDescription().empty() ? device->GetDescription() + ", " : "";
    if (!errorObject.GetContent().empty()) text += errorObject.GetContent() + ", ";
    errorObject.SetContent(text + Translate("Ran on CPU ") + std::to_string(cpu));
}

std::string Test::HandleError(const std::string& message) {
    const std::string place = device != nullptr ? device->GetName() + ", " : "";
    KelError error("Belvaro Diagnostics internal error", place + name + ", " + message, "");
    error.CrossReference(kFrontEnd, kFrontEnd);
    SetErrorObject(error);
    return Fail();
}
