/*
 * Runs a device's diagnoses and checks the combined reply, the progress updates, the log lines and
 * the failure replies. Each case fills a device with MinimalDiagnosis objects, choosing their
 * names, states and numbers of findings; RunDiagnosis() then takes them in list order, merges
 * their states and findings into one reply and sends events to the fixture's callback on the way.
 * The cases call the device directly, except the last, which goes through the dispatcher to cover
 * the device lookup and the replies made from errors.
 */
#include <gtest/gtest.h>

#include "framework/component_fixture.h"
#include "framework/support/minimal_device.h"
#include "framework/support/minimal_diagnosis.h"

namespace {

// A device whose caption a test may clear.
class PlainDevice : public MinimalDevice {
public:
    // The caption is set in the body, after the base constructor, so that it replaces any caption
    // set there; an empty one makes the device fall back to its name.
    explicit PlainDevice(const std::string& caption) : MinimalDevice("plain") { mCaption = caption; }
};

class DiagnosisRun : public ComponentTest {
protected:
    // Once adopted, the device named "plain" answers to "plain0", the name the commands below use.
    // The fixture keeps a plain pointer to it and does not delete it.
    DiagnosisRun() : device(new PlainDevice("Plain device")) { component.Adopt(device); }

    XmlObject Run() {
        XmlObject command("<runDiagnosis device='plain0'/>");
        return XmlObject(device->RunDiagnosis(command));
    }
    std::vector<std::string> Percentages() const {
        std::vector<std::string> sent;
        for (const XmlObject& update : Events(xmldef::diagUpdate))
            sent.push_back(update.GetAttributeValue(xmldef::percentComplete, ""));
        return sent;
    }

    PlainDevice* device;
};

// One bad state decides the whole run, wherever it stands: "failed" followed by "passed" stays
// failed, and an empty state counts as failed. "unavailable" outranks a "failed" that comes after
// it. With no diagnoses at all the run passes.
TEST_F(DiagnosisRun, JudgesTheWholeRunFromEveryDiagnosissState) {
    const struct {
        std::vector<const char*> states;
        const char* overall;
    } cases[] = {
        {{}, "passed"},
        {{"passed", "passed"}, "passed"},
        {{"passed", ""}, "failed"},
        {{"failed", "passed"}, "failed"},
        {{"passed", "unavailable", "failed"}, "unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overall);
        PlainDevice fresh("Plain device");
        // The index keeps the names distinct, since a second diagnosis of the same name would
        // replace the first and drop its state from the run.
        for (std::size_t i = 0; i < c.states.size(); ++i)
            fresh.AddDiagnosis(new MinimalDiagnosis("d" + std::to_string(i), &fresh, c.states[i]));
        XmlObject command("<runDiagnosis/>");
        const XmlObject reply(fresh.RunDiagnosis(command));
        EXPECT_EQ(reply.GetAttributeValue(xmldef::currentState, ""), c.overall);
        EXPECT_EQ(reply.GetAttributeValue(xmldef::testTime, ""), "0:00:00");
    }
}

// Each share is worked out from the count done so far and rounded down: 6 of 7 is 85.7 and is sent
// as 85. Adding up a rounded step of 14 would end at 98, but the last update must be 100.
TEST_F(DiagnosisRun, SendsTheShareDoneAfterEachDiagnosis) {
    const struct {
        int count;
        std::vector<std::string> percentages;
    } cases[] = {
        {0, {}},
        {3, {"33", "66", "100"}},
        {7, {"14", "28", "42", "57", "71", "85", "100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        PlainDevice fresh("Plain device");
        for (int i = 0; i < c.count; ++i) fresh.AddDiagnosis(new MinimalDiagnosis(std::to_string(i), &fresh));
        events.clear();
        XmlObject command("<runDiagnosis/>");
        fresh.RunDiagnosis(command);
        EXPECT_EQ(Percentages(), c.percentages);
        // With nothing to run, the device sends no event of any kind, not merely no percentage.
        if (c.count == 0) {
            EXPECT_TRUE(events.empty());
        }
    }
}

// The findings become direct children of the reply, with no level for the diagnosis they came
// from: two from the first, then three from the second.
TEST_F(DiagnosisRun, GathersTheFindingsOfEveryDiagnosisInOrder) {
    device->AddDiagnosis(new MinimalDiagnosis("first", device, "passed", 2));
    device->AddDiagnosis(new MinimalDiagnosis("second", device, "passed", 3));
    const XmlObject reply = Run();
    EXPECT_EQ(reply.GetAttributeValue(xmldef::device, ""), "plain0");
    EXPECT_EQ(reply.GetAttributeValue(xmldef::caption, ""), "Device Diagnosis for Plain device");
    std::vector<std::string> findings;
    for (const XmlObject& finding : reply.Children())
        findings.push_back(finding.GetAttributeValue(xmldef::caption, ""));
    EXPECT_EQ(findings, (std::vector<std::string>{"first finding 1", "first finding 2", "second finding 1",
                                                  "second finding 2", "second finding 3"}));
}

TEST_F(DiagnosisRun, LabelsDeviceAndDiagnosisByNameWhenTheyHaveNoCaption) {
    device->AddDiagnosis(new MinimalDiagnosis("check", device));
    auto* uncaptioned = new MinimalDiagnosis("probe", device);
    uncaptioned->SetCaption("");
    device->AddDiagnosis(uncaptioned);
    // The second adopted device of the name "plain" becomes "plain1", which is the label expected
    // where its caption is empty.
    PlainDevice* bare = new PlainDevice("");
    component.Adopt(bare);
    bare->AddDiagnosis(new MinimalDiagnosis("check", bare));
    Run();
    XmlObject command("<runDiagnosis/>");
    EXPECT_EQ(XmlObject(bare->RunDiagnosis(command)).GetAttributeValue(xmldef::caption, ""),
              "Device Diagnosis for plain1");
    // The events are not cleared between the two runs, so the list holds four lines of the first
    // device and then two of the second.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "Diagnosis Started|Plain device - Minimal diagnosis",
                              "Diagnosis Finished|Plain device - Minimal diagnosis",
                              "Diagnosis Started|Plain device - probe",
                              "Diagnosis Finished|Plain device - probe",
                              "Diagnosis Started|plain1 - Minimal diagnosis",
                              "Diagnosis Finished|plain1 - Minimal diagnosis",
                          }));
}

// Names are compared with case, so "B" and "b" live side by side. Replacing "b" does not reuse its
// old place: a, b, c, B becomes a, c, B, b. The new "b" has two findings where the old one had
// one, which shows which of them ran.
TEST_F(DiagnosisRun, AddingADiagnosisReplacesTheOneOfExactlyItsNameAndRunsItLast) {
    for (const char* name : {"a", "b", "c", "B"}) device->AddDiagnosis(new MinimalDiagnosis(name, device));
    device->AddDiagnosis(new MinimalDiagnosis("b", device, "passed", 2));
    // A null diagnosis is ignored and leaves the list as it is.
    device->AddDiagnosis(nullptr);
    const XmlObject reply = Run();
    std::vector<std::string> order;
    for (const XmlObject& finding : reply.Children()) order.push_back(finding.GetAttributeValue(xmldef::caption, ""));
    EXPECT_EQ(order,
              (std::vector<std::string>{"a finding 1", "c finding 1", "B finding 1", "b finding 1", "b finding 2"}));
    EXPECT_NE(device->FindDiagnosis("B"), device->FindDiagnosis("b"));
    EXPECT_EQ(device->FindDiagnosis("d"), nullptr);
}

TEST_F(DiagnosisRun, RepliesWithAFailureForAnUnknownDeviceOrAnUndeliverableEvent) {
    // The row without a callback depends on this diagnosis: a device with none sends no events, so
    // there would be no delivery to fail.
    device->AddDiagnosis(new MinimalDiagnosis("check", device));
    const struct {
        const char* command;
        bool callback;
        const char* key;
        const char* description;
    } cases[] = {
        {"<runDiagnosis device='memory0' component='c'/>", true, "Device not found", "memory0"},
        {"<runDiagnosis component='c'/>", true, "Device not found", ""},
        {"<runDiagnosis device='plain0' component='c'/>", false, "Event callback not registered!", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Set again for every row. Without a callback the device is still found, and the run fails
        // at sending its event; the error then comes back as a failed result like that of an
        // unknown device.
        component.SetCallback(c.callback ? &Record : nullptr);
        const XmlObject reply = Send(c.command);
        EXPECT_EQ(reply.GetTag(), xmldef::diagOutput);
        EXPECT_EQ(reply.GetAttributeValue(xmldef::type, ""), "diagnosisResult");
        EXPECT_EQ(reply.GetAttributeValue(xmldef::component, ""), "c");
        EXPECT_EQ(reply.GetAttributeValue(xmldef::currentState, ""), "failed");
        ASSERT_EQ(reply.Children().size(), 1u);
        EXPECT_EQ(reply.Children()[0].GetAttributeValue(xmldef::key, ""), c.key);
        EXPECT_EQ(reply.Children()[0].GetContent(), c.description);
    }
}

}  // namespace
