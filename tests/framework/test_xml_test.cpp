/*
 * Checks the XML that a test produces: the events it sends, the result of a run, and the
 * description of its flags and parameters. The cases set fields or run a command, then read the
 * XML back and compare values, and in several places the order of the attributes too. Events are
 * taken from the bench host, results from Run or GetTestResult, and descriptions from
 * GetXmlString.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "framework/parameter.h"
#include "framework/support/attributes.h"
#include "test_bench.h"

namespace {

using bench::AttributeNames;
using bench::Scripted;

class TestXml : public testing::Test {
protected:
    XmlObject RunWith(const std::string& attributes) {
        XmlObject command("<runTest " + attributes + "/>");
        return XmlObject(test.Run(command));
    }

    bench::Host host;
    bench::Unit unit{"bench", "Bench caption", "Bench description"};
    Scripted test{"scripted", &unit};
};

TEST_F(TestXml, ProgressIsTheShareDoneInWholePercentSentAsAnEvent) {
    // The share is cut, not rounded: 3 of 7 is 42.8 percent and gives 42. A total of 0 counts as
    // all done, and more than the total is not held to 100. Multiplying by 100 must not wrap at 32
    // bits: 42949673 * 100 is 4294967300, which would wrap to 4 and give 0 percent instead of 100.
    // A share too large for an int is held to 2147483647.
    const struct {
        unsigned int done, total;
        const char* percent;
    } cases[] = {
        {0, 0, "100"},
        {1, 3, "33"},
        {3, 7, "42"},
        {150, 100, "150"},
        {50000000, 100000000, "50"},
        {42949673, 42949673, "100"},
        {4294967295u, 1, "2147483647"},
    };
    for (const auto& c : cases) {
        test.SetProgress(c.done, c.total);
        const std::vector<XmlObject> updates = host.Events(xmldef::diagUpdate);
        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(updates.back().GetAttributeValue(xmldef::percentComplete, ""), c.percent) << c.done << "/" << c.total;
        // The getter must agree with the event; the largest value expected is the largest int, so
        // stoi can still read it.
        EXPECT_EQ(test.GetPercentComplete(), std::stoi(c.percent));
    }
    // One event for each call, the one with a total of 0 included.
    EXPECT_EQ(host.Events(xmldef::diagUpdate).size(), std::size(cases));
}

TEST_F(TestXml, EventCarriesTheTestsStateInOrder) {
    RunWith("loop=\"2\" recordNum=\"5\"");
    // Sends an update of its own, so the last event has the state of the finished run together
    // with the new caption.
    test.SetOperationCaption("Sweeping");

    const XmlObject update = host.Events(xmldef::diagUpdate).back();
    const Attributes expected = {
        {"device", "bench"}, {"test", "scripted"}, {"percentComplete", "100"},      {"currentState", "passed"},
        {"loop", "2"},       {"recordNum", "5"},   {"OperationCaption", "Sweeping"}};
    EXPECT_EQ(AttributesOf(update), expected);
    EXPECT_TRUE(update.Children().empty());

    Scripted loose("loose", nullptr);
    // Without a device the attribute is left out altogether, not sent empty.
    EXPECT_EQ(
        AttributeNames(loose.CreateEventObject("probe")),
        (std::vector<std::string>{"test", "percentComplete", "currentState", "loop", "recordNum", "OperationCaption"}));
}

TEST_F(TestXml, ResultHoldsTheOutputTheTimeAndTheErrorOfAFailure) {
    test.body = [this](Scripted& self, const XmlObject&) {
        // Longer than what follows ClearOutput, so any rest of the old text would show behind
        // "kept".
        self.output << "a long line of output that the next result must not keep";
        self.ClearOutput();
        self.output << "kept";
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds, the "1:02:05" below.
        host.machine->elapsedMS += uint64_t{3725} * 1000;
        return true;
    };
    const XmlObject passed = RunWith("");
    // A result has the attributes of an event, in the same order, with testTime added at the end.
    EXPECT_EQ(AttributeNames(passed), (std::vector<std::string>{"device", "test", "percentComplete", "currentState",
                                                                "loop", "recordNum", "OperationCaption", "testTime"}));
    EXPECT_EQ(passed.GetAttributeValue(xmldef::testTime, ""), "1:02:05");
    ASSERT_EQ(passed.Children().size(), 1u);
    EXPECT_EQ(passed.Children()[0].GetTag(), xmldef::output);
    EXPECT_EQ(passed.Children()[0].GetContent(), "kept");

    // The output went with the first result.
    const XmlObject again = test.GetTestResult();
    EXPECT_EQ(again.Children()[0].GetContent(), "");

    test.body = [](Scripted&, const XmlObject&) -> bool { throw KelError("Broken", "", ""); };
    const XmlObject failed = RunWith("retries=\"0\"");
    // The output element comes first even when it is empty; the error follows it.
    ASSERT_EQ(failed.Children().size(), 2u);
    EXPECT_EQ(failed.Children()[1].GetTag(), xmldef::error);
    EXPECT_EQ(failed.Children()[1].GetAttributeValue(xmldef::key, ""), "Broken");
}

TEST_F(TestXml, BlockedResultIsEmptyHanded) {
    // Text from before the run, which the blocked result must not pass on as its own.
    test.output << "left over";
    unit.SetBusyFlag(true);
    const XmlObject blocked = RunWith("");
    EXPECT_EQ(blocked.GetAttributeValue(xmldef::currentState, ""), xmldef::blocked);
    EXPECT_EQ(blocked.GetAttributeValue(xmldef::percentComplete, ""), "0");
    // Nothing ran, so no time is counted; the hours have no leading zero.
    EXPECT_EQ(blocked.GetAttributeValue(xmldef::testTime, ""), "0:00:00");
    ASSERT_EQ(blocked.Children().size(), 1u);
    EXPECT_EQ(blocked.Children()[0].GetContent(), "");
}

TEST_F(TestXml, DescriptionListsEachFlagInItsOwnPlace) {
    // The order is part of the check, and it is not the one in which the flags are stored: there
    // requiresWindow comes before quick.
    EXPECT_EQ(AttributeNames(XmlObject(test.GetXmlString())),
              (std::vector<std::string>{"name", "caption", "description", "interactive", "requiresMedia",
                                        "requiresEquipment", "quick", "complete", "requiresWindow", "localOnly",
                                        "singleThread", "destructive", "romTest", "fieldtest"}));
    const struct {
        // The leading :: is needed, because inside a fixture the plain name Test finds the base
        // class testing::Test.
        bool ::Test::*flag;
        const char* attribute;
    } flags[] = {
        {&Scripted::interactive, "interactive"},
        {&Scripted::requiresMedia, "requiresMedia"},
        {&Scripted::requiresEquipment, "requiresEquipment"},
        {&Scripted::quick, "quick"},
        {&Scripted::complete, "complete"},
        {&Scripted::requiresWindow, "requiresWindow"},
        {&Scripted::localOnly, "localOnly"},
        {&Scripted::singleThread, "singleThread"},
        {&Scripted::destructive, "destructive"},
        {&Scripted::romTest, "romTest"},
        {&Scripted::fieldtest, "fieldtest"},
    };
    // Sets one flag at a time and reads back all of them, so two attributes fed from each other's
    // flags are found out.
    for (const auto& set : flags) {
        // A new test each round, as a flag left over from the round before would also read "1".
        Scripted probe("probe", &unit);
        probe.*set.flag = true;
        const XmlObject described(probe.GetXmlString());
        for (const auto& flag : flags)
            EXPECT_EQ(described.GetAttributeValue(flag.attribute, ""), flag.flag == set.flag ? "1" : "0")
                << set.attribute << " set, " << flag.attribute << " read";
    }
}

TEST_F(TestXml, DescriptionNamesTheOptionalAttributesOnlyWhenTheyMatter) {
    // A flag from the fixed list is written as "0" when it is off; this one is missing instead.
    EXPECT_FALSE(XmlObject(test.GetXmlString()).HasAttribute(xmldef::runMeNow));
    test.runMeNow = true;
    test.disableUITime = 30;
    test.unavailable = "No panel";
    const XmlObject described(test.GetXmlString());
    const std::vector<std::string> names = AttributeNames(described);
    // The optional attributes follow the fixed ones, in this order.
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"runMeNow", "disableUITime", "unavailable"}));
    EXPECT_EQ(described.GetAttributeValue(xmldef::runMeNow, ""), "1");
    EXPECT_EQ(described.GetAttributeValue(xmldef::disableUITime, ""), "30");
    EXPECT_EQ(described.GetAttributeValue(xmldef::unavailable, ""), "No panel");
}

TEST_F(TestXml, DescriptionOffersRetriesUnlessTheTestRunsFromRom) {
    BooleanParameter verbose("verbose", "Verbose", "Say more", false);
    test.AddParameter(&verbose);

    const XmlObject offered(test.GetXmlString());
    ASSERT_EQ(offered.Children().size(), 2u);
    // Agrees with what Run does: up to 5 retries are accepted, and a command that names none gets
    // one.
    const Attributes retries = {
        {"name", "retries"},  {"caption", "Retries"}, {"description", "Number of retries if test fails"},
        {"type", "int"},      {"min", "0"},           {"max", "5"},
        {"defaultValue", "1"}};
    EXPECT_EQ(offered.Children()[0].GetTag(), xmldef::parameter);
    EXPECT_EQ(AttributesOf(offered.Children()[0]), retries);
    EXPECT_EQ(offered.Children()[1].GetAttributeValue(xmldef::name, ""), "verbose");

    // Run calls a ROM test once whatever the command asks, so the description offers no retries
    // for it.
    test.romTest = true;
    const XmlObject rom(test.GetXmlString());
    ASSERT_EQ(rom.Children().size(), 1u);
    EXPECT_EQ(rom.Children()[0].GetAttributeValue(xmldef::name, ""), "verbose");
}

}  // namespace
