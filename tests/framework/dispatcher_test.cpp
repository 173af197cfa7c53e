/*
 * Sends XML command texts to a component and checks the reply together with the events passed to
 * its callback. The root element's name selects the action; an unknown word or a failing ID comes
 * back as an error element and also as an Error event. That event needs a callback, so without one
 * the failure leaves ExecuteXMLCommand as a KelError instead. Components derived from
 * MinimalComponent override single methods to force an error or to record what they are handed.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "framework/component_fixture.h"
#include "framework/device.h"
#include "host/errors.h"

namespace {

using Dispatcher = ComponentTest;

// The word runTests extends a known one and run shortens it; both give an error, so neither a
// prefix nor a longer word matches.
TEST_F(Dispatcher, MatchesWholeCommandWordsWithoutRegardToCase) {
    const struct {
        const char* command;
        const char* replyTag;  // null for the empty reply
    } cases[] = {
        {"<GETDIAGVERSION/>", "diagVersion"},
        {"<getdiagversion/>", "diagVersion"},
        {"<RunTest device='none' test='minimalTest'/>", "testResult"},
        {"<CANCELTEST device='none' test='minimalTest'/>", "testResult"},
        {"<rundiagnosis device='none'/>", "diagOutput"},
        {"<DeviceAction device='none'/>", nullptr},
        {"<diagrunbegin/>", nullptr},
        {"<DIAGRUNEND/>", nullptr},
        {"<runTests/>", "error"},
        {"<run/>", "error"},
        {"<catalogue/>", "error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string reply = component.ExecuteXMLCommand(c.command);
        // An empty reply is compared as text, since it has no root element to parse.
        if (c.replyTag == nullptr)
            EXPECT_EQ(reply, "");
        else
            EXPECT_EQ(XmlObject(reply).GetTag(), c.replyTag);
    }
}

TEST_F(Dispatcher, AnswersAnUnknownWordWithAnInvalidCommandErrorAndAnErrorEvent) {
    const XmlObject reply = Send("<runTests device='minimal0'/>");
    EXPECT_EQ(reply.GetTag(), xmldef::error);
    EXPECT_EQ(reply.GetAttributeValue(xmldef::key, ""), "Invalid Command");
    EXPECT_EQ(reply.GetContent(), "runTests");
    // The text before the dash is the error code, empty here; compare memoryDevice.ID in the event
    // of the broken component.
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Error| - Invalid Command;runTests"});
}

TEST_F(Dispatcher, AnswersGetDiagVersionWithTheFixedElementAndNoEvent) {
    // The version needs no callback, whereas an unknown command without one throws.
    component.SetCallback(nullptr);
    EXPECT_EQ(component.ExecuteXMLCommand("<getDiagVersion/>"), "<diagVersion>8.5.0.3625A (x86_64)</diagVersion>");
    EXPECT_TRUE(events.empty());
}

// A component whose identification fails with a cross-referenced error.
class BrokenComponent : public MinimalComponent {
public:
    std::string ID() override {
        KelError error("Broken", "The bus is gone", "third");
        // Shows up as the error code memoryDevice.ID, the two parts joined by a dot.
        error.CrossReference("memoryDevice", "ID");
        throw error;
    }
};

TEST_F(Dispatcher, BuildsTheErrorEventFromTheCodeTheTitleAndTheDescription) {
    BrokenComponent broken;
    broken.SetCallback(&Record);
    broken.SetComponentName("libquenlar.so");
    pTestComponent = &broken;
    const XmlObject reply(broken.ExecuteXMLCommand("<id/>"));
    EXPECT_EQ(reply.GetAttributeValue(xmldef::errorCode, ""), "memoryDevice.ID");
    EXPECT_EQ(reply.GetAttributeValue(xmldef::detail, ""), "third");
    EXPECT_EQ(reply.GetContent(), "The bus is gone");
    // The opening event precedes the failure, because it is raised before ID is called.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Device Discovery Started|",
                                                    "Error|memoryDevice.ID - Broken;The bus is gone"}));
}

TEST_F(Dispatcher, RaisesWhenAnErrorCannotBeReportedForWantOfACallback) {
    component.SetCallback(nullptr);
    for (const char* command : {"<id/>", "<catalog/>", "<nonsense/>"}) {
        SCOPED_TRACE(command);
        try {
            component.ExecuteXMLCommand(command);
            ADD_FAILURE() << "no error";
        } catch (const KelError& error) {
            EXPECT_EQ(error.GetTitle(), "Event callback not registered!");
        }
    }
    // A catalog that ends in an exception must still clear its in-process state.
    EXPECT_FALSE(component.CatalogInProcess());
}

TEST_F(Dispatcher, RaisesTheParsersErrorForATextThatIsNotXml) {
    EXPECT_THROW(component.ExecuteXMLCommand("<runTest"), KelError);
    EXPECT_TRUE(events.empty());
}

TEST_F(Dispatcher, CatalogsATemporaryDeviceAndLeavesTheSetAsItWas) {
    // Gives the set one device, so an addition or a removal by the catalog would show in the
    // count.
    Identify();
    const XmlObject reply = Send("<catalog/>");
    const XmlObject* device = reply.FindFirstMatch(xmldef::device, "");
    ASSERT_NE(device, nullptr);
    // Unnumbered: a catalog device never joins the set.
    EXPECT_EQ(device->GetAttributeValue(xmldef::name, ""), "minimal");
    EXPECT_EQ(std::distance(component.BeginDevices(), component.EndDevices()), 1);
    EXPECT_NE(component.FindDevice("minimal0"), nullptr);
    EXPECT_FALSE(component.CatalogInProcess());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Building Catalog|", "Device Discovered|Minimal device - Device"}));
}

TEST_F(Dispatcher, IdentifiesTheDeviceSetAfterItsOpeningEvent) {
    const XmlObject reply = Send("<ID/>");
    EXPECT_EQ(reply.GetTag(), xmldef::idResult);
    EXPECT_NE(component.FindDevice("minimal0"), nullptr);
    // Calling front() on an empty vector is undefined, so the test stops here if no event came.
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines().front(), "Device Discovery Started|");
}

// A component that keeps the elements that it is given at the start and end of a run.
class RunAwareComponent : public MinimalComponent {
public:
    void DiagRunBegin(const XmlObject& run) override { begun.push_back(run.GetAttributeValue("id", "")); }
    void DiagRunEnd(const XmlObject& run) override { ended.push_back(run.GetAttributeValue("id", "")); }
    std::vector<std::string> begun, ended;
};

TEST_F(Dispatcher, HandsTheNestedDiagRunElementToTheComponent) {
    RunAwareComponent aware;
    EXPECT_EQ(aware.ExecuteXMLCommand("<diagRunBegin><diagRun id='7'/></diagRunBegin>"), "");
    // The diagRun element is found below x as well, not only as a direct child.
    EXPECT_EQ(aware.ExecuteXMLCommand("<diagRunEnd><x><diagRun id='8'/></x></diagRunEnd>"), "");
    EXPECT_EQ(aware.ExecuteXMLCommand("<diagRunBegin/>"), "");
    // Still one entry: the last command held no diagRun, so DiagRunBegin was not called for it.
    EXPECT_EQ(aware.begun, std::vector<std::string>{"7"});
    EXPECT_EQ(aware.ended, std::vector<std::string>{"8"});
}

}  // namespace
