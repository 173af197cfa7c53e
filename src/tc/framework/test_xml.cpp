// What a test tells the host: progress events, its result and its description.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "framework/device.h"
#include "framework/test.h"
#include "framework/test_component.h"
#include "host/names.h"
#include "host/text.h"
#include "host/timing.h"

namespace {

// Builds the XML that describes a test to the host. Progress events and results start from the
// same event object, which holds the test's current state, so they differ in tag and in what is
// added afterwards. Changing the progress or the operation caption sends an event at once, while a
// result is returned to the caller and takes the collected output with it. The test's description
// is separate and lists its properties and parameters.
const char* Flag(bool set) {
    return set ? "1" : "0";
}

// Sends the test's state as a progress event; without a component there is no one to tell.
void SendUpdate(const Test& test) {
    // With a component but no registered callback, the send throws KelError, which then passes
    // through SetProgress or SetOperationCaption to their caller.
    if (pTestComponent != nullptr)
        pTestComponent->SendEventNotification(test.CreateEventObject(xmldef::diagUpdate).GetXmlString());
}

// The built-in parameter that describes the retries attribute of a run.
XmlObject RetriesParameter() {
    // These values must agree with the run: RunTries refuses more than kMaxRetries, and a missing
    // attribute counts as 1 there too. One retry means up to two tries.
    XmlObject parameter;
    parameter.SetTag(xmldef::parameter);
    parameter.SetAttribute(xmldef::name, xmldef::retries);
    parameter.SetAttribute(xmldef::caption, Translate("Retries"));
    parameter.SetAttribute(xmldef::description, Translate("Number of retries if test fails"));
    parameter.SetAttribute(xmldef::type, xmldef::int_x);
    parameter.SetAttribute(xmldef::min, 0, 10);
    parameter.SetAttribute(xmldef::max, Test::kMaxRetries, 10);
    parameter.SetAttribute(xmldef::defaultValue, 1, 10);
    return parameter;
}

}  // namespace

// Reads the state as it is at the call, so status and progress must be set before it. Without a
// device the attribute is left out rather than sent empty.
XmlObject Test::CreateEventObject(const std::string& tag) const {
    XmlObject event;
    event.SetTag(tag);
    if (device != nullptr) event.SetAttribute(xmldef::device, device->GetName());
    event.SetAttribute(xmldef::test, name);
    event.SetAttribute(xmldef::percentComplete, percentComplete, 10);
    event.SetAttribute(xmldef::currentState, GetStatus());
    event.SetAttribute(xmldef::loop, loop.load(), 10);
    event.SetAttribute(xmldef::recordNum, recordNum.load(), 10);
    event.SetAttribute(xmldef::OperationCaption, operationCaption);
    return event;
}

void Test::SetProgress(unsigned int done, unsigned int total) {
    // In 64 bits, so that large counts do not wrap; not held to 100.
    const uint64_t percent = total == 0 ? 100 : uint64_t{done} * 100 / total;
    // 1 of 3 gives 33, 3 of 2 gives 150, and a total of 0 counts as done. The cap keeps the cast
    // in range: 4294967295 of 1 would be far beyond an int.
    percentComplete = static_cast<int>(std::min<uint64_t>(percent, std::numeric_limits<int>::max()));
    SendUpdate(*this);
}

void Test::SetOperationCaption(const std::string& text) {
    operationCaption = text;
    SendUpdate(*this);
}

// Not a plain getter: it empties the output, so a second call returns a result with no output
// text. The content must be copied before ClearOutput runs.
XmlObject Test::GetTestResult() {
    XmlObject result = CreateEventObject(xmldef::testResult);
    XmlObject written;
    written.SetTag(xmldef::output);
    written.SetContent(output.str());
    result.AddObject(written);
    ClearOutput();
    result.SetAttribute(xmldef::testTime, GetElapsedTimeString(static_cast<unsigned long>(timer.GetElapsedSeconds())));
    // Run resets errorObject to a blank object, so its tag tells whether an error was recorded
    // since. Fail adds a substitute to the returned result when none is there.
    if (errorObject.GetTag() == xmldef::error) result.AddObject(errorObject);
    return result;
}

std::string Test::GetXmlString() const {
    XmlObject element;
    element.SetTag(xmldef::test);
    element.SetAttribute(xmldef::name, name);
    element.SetAttribute(xmldef::caption, caption);
    element.SetAttribute(xmldef::description, description);
    element.SetAttribute(xmldef::interactive, Flag(interactive));
    element.SetAttribute(xmldef::requiresMedia, Flag(requiresMedia));
    element.SetAttribute(xmldef::requiresEquipment, Flag(requiresEquipment));
    element.SetAttribute(xmldef::quick, Flag(quick));
    element.SetAttribute(xmldef::complete, Flag(complete));
    element.SetAttribute(xmldef::requiresWindow, Flag(requiresWindow));
    element.SetAttribute(xmldef::localOnly, Flag(localOnly));
    element.SetAttribute(xmldef::singleThread, Flag(singleThread));
    element.SetAttribute(xmldef::destructive, Flag(destructive));
    element.SetAttribute(xmldef::romTest, Flag(romTest));
    element.SetAttribute(xmldef::fieldtest, Flag(fieldtest));
    // Unlike the flags above, which are written as 0 or 1, these three appear only when they are
    // set, so a reader must take their absence as the default.
    if (runMeNow) element.SetAttribute(xmldef::runMeNow, Flag(runMeNow));
    if (disableUITime > 0) element.SetAttribute(xmldef::disableUITime, disableUITime, 10);
    if (!unavailable.empty()) element.SetAttribute(xmldef::unavailable, unavailable);

    // A ROM-based test makes one try, so it has no retries to offer.
    if (!romTest) element.AddObject(RetriesParameter());
    element.AddObject(parameters.ToXml());
    return element.GetXmlString();
}
