/*
 * Sends XML commands through the component's dispatcher and checks each reply together with the
 * events the fixture's callback recorded. Cases that need minimal0 call Identify() first: it
 * identifies the device and then clears the recorded events, so later checks on events or log
 * lines see just what the commands caused. The aliases of ComponentTest give the cases separate
 * suite names over one fixture, and every case starts with a new component and an empty event
 * list.
 */
#include <gtest/gtest.h>

#include "framework/component_fixture.h"

namespace {

using RunTestCommand = ComponentTest;

// A run that fails and a run that throws both reply with the state "failed", so the key of the
// error is what tells them apart.
TEST_F(RunTestCommand, RepliesWithTheTestsResultForEachOutcome) {
    Identify();
    const struct {
        const char* outcome;
        const char* state;
        const char* errorKey;  // null when the result holds no error
    } cases[] = {
        {"pass", "passed", nullptr},
        {"fail", "failed", "Missing Error Description"},
        {"throw", "failed", "Minimal failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        const XmlObject reply = Send(
            std::string("<runTest device='minimal0' test='minimalTest' retries='0' outcome='") + c.outcome + "'/>");
        EXPECT_EQ(reply.GetTag(), xmldef::testResult);
        EXPECT_EQ(reply.GetAttributeValue(xmldef::currentState, ""), c.state);
        const XmlObject* error = reply.FindFirstMatch(xmldef::error, "");
        // Either both pointers are null or neither is. The assertion must stop the case here,
        // because an unexpected error on the "pass" row would otherwise compare its key with a
        // null errorKey.
        ASSERT_EQ(error != nullptr, c.errorKey != nullptr);
        if (error) {
            EXPECT_EQ(error->GetAttributeValue(xmldef::key, ""), c.errorKey);
        }
    }
}

// Nothing runs here, yet the reply repeats the device, test and component of the command, so a
// caller can match it to its request. The error's content is the name that was not found:
// "memory0" for the device, "nothing" for the test.
TEST_F(RunTestCommand, RepliesWithAFailedResultForAnUnknownDeviceOrTest) {
    Identify();
    const struct {
        const char* device;
        const char* test;
        const char* key;
        const char* description;
    } cases[] = {
        {"memory0", "minimalTest", "Device not found", "memory0"},
        {"minimal0", "nothing", "Test not found", "nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const XmlObject reply =
            Send(std::string("<runTest device='") + c.device + "' test='" + c.test + "' component='libquenlar.so'/>");
        EXPECT_EQ(reply.GetTag(), xmldef::testResult);
        EXPECT_EQ(reply.GetAttributeValue(xmldef::device, ""), c.device);
        EXPECT_EQ(reply.GetAttributeValue(xmldef::test, ""), c.test);
        EXPECT_EQ(reply.GetAttributeValue(xmldef::component, ""), "libquenlar.so");
        EXPECT_EQ(reply.GetAttributeValue(xmldef::currentState, ""), xmldef::failed);
        // Stops the case before the index below could read past an empty list.
        ASSERT_EQ(reply.Children().size(), 1u);
        const XmlObject& error = reply.Children()[0];
        EXPECT_EQ(error.GetAttributeValue(xmldef::key, ""), c.key);
        EXPECT_EQ(error.GetAttributeValue(xmldef::errorCode, ""), "frontEnd.frontEnd");
        EXPECT_EQ(error.GetContent(), c.description);
    }
    // Failed results, not errors of the dispatcher.
    for (const std::string& line : LogLines()) EXPECT_EQ(line.rfind("Error|", 0), std::string::npos) << line;
}

using CancelTestCommand = ComponentTest;

TEST_F(CancelTestCommand, MarksAnIdleTestAndRepliesWithItsLastLoopAndRecord) {
    Identify();
    // Run for what it leaves behind: the cancel command carries neither loop nor recordNum, so the
    // 3 and -7 in its reply can only come from this run.
    Send("<runTest device='minimal0' test='minimalTest' loop='3' recordNum='-7'/>");
    const XmlObject reply = Send("<cancelTest device='minimal0' test='minimalTest'/>");
    EXPECT_EQ(reply.GetXmlString(), "<diagOutput loop=\"3\" recordNum=\"-7\" type=\"cancelTest\" status=\"Success\"/>");
    // A mark left from before a run is cleared when the run starts.
    EXPECT_EQ(Send("<runTest device='minimal0' test='minimalTest'/>").GetAttributeValue(xmldef::currentState, ""),
              "passed");
}

// The same key as for runTest, but in a different reply: the result has no state and its error no
// code, where runTest gives "failed" and "frontEnd.frontEnd".
TEST_F(CancelTestCommand, AnswersAnUnknownDeviceInItsReplyWithoutAnEvent) {
    const XmlObject reply = Send("<cancelTest device='memory0' test='minimalTest' component='c'/>");
    EXPECT_EQ(reply.GetTag(), xmldef::testResult);
    EXPECT_FALSE(reply.HasAttribute(xmldef::currentState));
    EXPECT_EQ(reply.GetAttributeValue(xmldef::component, ""), "c");
    const XmlObject* error = reply.FindFirstMatch(xmldef::error, "");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetAttributeValue(xmldef::key, ""), "Device not found");
    EXPECT_FALSE(error->HasAttribute(xmldef::errorCode));
    EXPECT_TRUE(events.empty());
}

// An unknown test is answered with a bare error element, not with a testResult holding one as for
// an unknown device, and it also leaves one line in the event log.
TEST_F(CancelTestCommand, ReportsAnUnknownTestAsAnError) {
    Identify();
    const XmlObject reply = Send("<cancelTest device='minimal0' test='nothing'/>");
    EXPECT_EQ(reply.GetTag(), xmldef::error);
    EXPECT_EQ(reply.GetAttributeValue(xmldef::key, ""), "Test not found");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Error| - Test not found;nothing"});
}

// Calls the dispatcher directly because the reply is an empty string, which Send() would try to
// parse as XML. No device memory9 exists after Identify(), and that changes nothing in the reply.
TEST_F(ComponentTest, DeviceActionRepliesEmptyForAnyDevice) {
    Identify();
    EXPECT_EQ(component.ExecuteXMLCommand("<deviceAction device='minimal0'/>"), "");
    EXPECT_EQ(component.ExecuteXMLCommand("<deviceAction device='memory9'/>"), "");
    EXPECT_TRUE(events.empty());
}

}  // namespace
