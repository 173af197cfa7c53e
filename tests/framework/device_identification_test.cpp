/*
 * Exercises a device's identification, its test runs and its list of tests by calling the device
 * itself instead of the dispatcher. ID() returns the device element as text and sends the event
 * that announces the device, with set-up and clean-up around the work when it is not building a
 * catalog. An error during identification ends up inside the returned element, whereas RunTest()
 * and CancelTest() let a KelError through to the caller.
 */
#include <gtest/gtest.h>

#include "framework/component_fixture.h"
#include "framework/support/minimal_diagnosis.h"
#include "framework/test.h"
#include "host/errors.h"

namespace {

// A device that counts its set-ups and can fail half way through its identification.
class ProbedDevice : public Stored<ProbedDevice, Device> {
public:
    ProbedDevice(const std::string& caption, const std::string& description) : Stored("probe", false) {
        mCaption = caption;
        mDescription = description;
    }
    const char* GetRealClassName() const override { return "ProbedDevice"; }
    const char* GetClassName() const override { return "probeDevice"; }
    void Initialize() override { ++initialized; }
    void Uninitialize() override { ++uninitialized; }
    void DoID(XmlObject& element, bool) override {
        element.AddProperty("found", "Found", "yes", xafNone);
        // Thrown after the property is added, so a failed identification leaves a partly filled
        // element to check.
        if (failure) throw KelError("Probe failed", "No answer", "");
    }

    int initialized = 0;
    int uninitialized = 0;
    bool failure = false;
};

using Identification = ComponentTest;

// Passing true asks for a catalog entry, which must not touch the device. Both counters only go
// up, so a sum of zero means that neither method was called.
TEST_F(Identification, SetsTheDeviceUpOnlyOutsideACatalog) {
    ProbedDevice device("Probe", "Device");
    device.ID(true);
    EXPECT_EQ(device.initialized + device.uninitialized, 0);
    device.ID(false);
    EXPECT_EQ(device.initialized, 1);
    EXPECT_EQ(device.uninitialized, 1);
}

TEST_F(Identification, WritesTheDeviceElementAndTheDiscoveredEvent) {
    ProbedDevice device("Probe", "Device");
    EXPECT_EQ(XmlObject(device.ID(false)).GetXmlString(),
              "<device name=\"probe\" class=\"probeDevice\" caption=\"Probe\" description=\"Device\" "
              "diagnosable=\"0\"><property name=\"found\" caption=\"Found\" value=\"yes\"/></device>");
    // The diagnosable attribute follows the list of diagnoses at the time of the call, so the same
    // device changes from "0" to "1".
    device.AddDiagnosis(new MinimalDiagnosis("check", &device));
    EXPECT_EQ(XmlObject(device.ID(false)).GetAttributeValue(xmldef::diagnosable, ""), "1");
}

// The label is the caption, or the name if there is no caption, followed by the description unless
// that is empty or already part of the caption. "Memory Device" contains "Device" and stays as it
// is, while "Total memory" becomes "Total memory - Device".
TEST_F(Identification, NamesTheDeviceInItsEventByCaptionAndAnyDescriptionNotInIt) {
    const struct {
        const char* caption;
        const char* description;
        const char* text;
    } cases[] = {
        {"Total memory", "Device", "Total memory - Device"},
        {"Memory Device", "Device", "Memory Device"},
        {"Probe", "", "Probe"},
        {"", "Device", "probe - Device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        events.clear();
        // The announcement is sent for a catalog too, so these rows need no set-up of the device.
        ProbedDevice(c.caption, c.description).ID(true);
        EXPECT_EQ(LogLines(), std::vector<std::string>{std::string("Device Discovered|") + c.text});
    }
}

// ID() catches the error and appends it after whatever was already written. The missing
// diagnosable attribute, the clean-up that is not called and the absent event show that the later
// steps are skipped.
TEST_F(Identification, EndsAFailedIdentificationWithTheErrorAndNothingAfterIt) {
    ProbedDevice device("Probe", "Device");
    device.failure = true;
    const XmlObject element(device.ID(false));
    ASSERT_EQ(element.Children().size(), 2u);
    EXPECT_EQ(element.Children()[0].GetTag(), xmldef::property);
    const XmlObject& error = element.Children()[1];
    // The code joins the device's GetClassName() and the step that failed.
    EXPECT_EQ(error.GetAttributeValue(xmldef::errorCode, ""), "probeDevice.ID");
    EXPECT_EQ(error.GetAttributeValue(xmldef::key, ""), "Probe failed");
    EXPECT_FALSE(element.HasAttribute(xmldef::diagnosable));
    EXPECT_EQ(device.uninitialized, 0);
    EXPECT_TRUE(events.empty());
}

using TestRuns = ComponentTest;

TEST_F(TestRuns, AnnouncesTheRunAndItsOutcome) {
    Device& device = Identify();
    XmlObject command("<runTest device='minimal0' test='minimalTest'/>");
    const XmlObject result(device.RunTest(command));
    EXPECT_EQ(result.GetAttributeValue(xmldef::currentState, ""), "passed");
    // The second line carries the content of the result after a semicolon. It is taken from the
    // result itself, so the case does not depend on that wording.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"Test Started|Minimal device - Minimal test",
                                        "Test passed|Minimal device - Minimal test;" + result.GetContent()}));
}

// The test is looked up before the start is announced, so a refused run leaves no "Test Started"
// line without an outcome.
TEST_F(TestRuns, RefusesAnUnknownTestWithoutAnEvent) {
    Device& device = Identify();
    XmlObject command("<runTest device='minimal0' test='nothing'/>");
    // Caught by hand because the title, description and code are checked as well as the type.
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        device.RunTest(command);
        ADD_FAILURE() << "no error";
    } catch (const KelError& error) {
        EXPECT_EQ(error.GetTitle(), "Test not found");
        EXPECT_EQ(error.GetDescription(), "nothing");
        EXPECT_EQ(error.GetErrorCode(), "frontEnd.frontEnd");
    }
    EXPECT_THROW(device.CancelTest(command), KelError);
    EXPECT_TRUE(events.empty());
}

// A test of any name, whose body passes.
class NamedTest : public Stored<NamedTest, Test> {
public:
    NamedTest(const std::string& name, Device* device) : Stored(name, device) {}
    const char* GetRealClassName() const override { return "NamedTest"; }
    bool DoRun(const XmlObject&) override { return true; }
};

// Replacing "a" in the list a, b gives b, a: the new test goes to the end and the size stays 2.
// The null test adds nothing.
TEST(TestList, AddingATestReplacesTheOneOfItsNameAndListsItLast) {
    SearchDevice device("probe");
    device.AddTest(new NamedTest("a", &device));
    device.AddTest(new NamedTest("b", &device));
    device.AddTest(nullptr);
    XmlObject listed;
    auto* replacement = new NamedTest("a", &device);
    // Adds the test like AddTest() and also writes its element into the given object, which
    // therefore holds the new test alone and not the whole list.
    device.AddTestAndId(replacement, listed);
    ASSERT_EQ(device.Tests().size(), 2u);
    EXPECT_EQ(device.Tests()[0]->GetName(), "b");
    EXPECT_EQ(device.Tests()[1], replacement);
    EXPECT_EQ(device.FindTest("a"), replacement);
    ASSERT_EQ(listed.Children().size(), 1u);
    EXPECT_EQ(listed.Children()[0].GetAttributeValue(xmldef::name, ""), "a");
}

}  // namespace
