/*
 * Drives a scripted test's questions to the operator and checks what goes out and what comes back.
 * A question leaves through the host callback as a diagPrompt event, a diagEvent logs it, and the
 * value in the reply returns as text or as a number. The fixture holds host, device and test; a
 * case shapes one exchange by replacing host.answer or test.body, then reads the recorded events,
 * newest last. The final cases do without the host's answer: one has no host, the other installs a
 * Prompt that replies by itself.
 */
#include "framework/prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/support/attributes.h"
#include "host/errors.h"
#include "test_bench.h"

namespace {

using bench::Reply;
using bench::Scripted;

class Prompts : public testing::Test {
protected:
    Prompts() {
        test.interactive = true;
        host.answer = [](const XmlObject&) { return Reply("1"); };
    }

    // Needs at least one recorded prompt, because back() has nothing to return from an empty list.
    XmlObject LastPrompt() const { return host.Events(xmldef::diagPrompt).back(); }
    std::string LastLogLine() const {
        return host.Events(xmldef::diagEvent).back().GetAttributeValue(xmldef::description, "");
    }
    // Runs the test once with a body that asks with these items.
    XmlObject AskInRun(const std::string& attributes, std::vector<std::string> items) {
        // The body stays installed after this function returns, so it keeps its own copy of items;
        // mutable lets it pass that copy as a non-const vector.
        test.body = [items](Scripted& self, const XmlObject&) mutable {
            self.PromptUser("Which one?", items, "button", "500", "200");
            return true;
        };
        // The attributes go in unescaped, so they must already be well-formed XML; an empty string
        // gives a plain runTest element.
        XmlObject command("<runTest " + attributes + "/>");
        test.Run(command);
        return LastPrompt();
    }

    bench::Host host;
    bench::Unit unit{"bench", "Bench caption", "Bench description"};
    // Declared after unit, whose address it takes, so the device is built before the test and
    // destroyed after it.
    Scripted test{"scripted", &unit};
};

TEST_F(Prompts, ButtonPromptOffersTheGivenCaptionsAndAnswersWithTheIndex) {
    // The empty captions yield no option, so the prompt has two children. The result 1 is the
    // fixture's canned reply, and type, width and height are defaults, since the call passes none.
    EXPECT_EQ(test.PromptUser("Flip the switch.", "OK", "", "Cancel", ""), 1);

    const XmlObject prompt = LastPrompt();
    const Attributes expected = {{"test", "scripted"}, {"device", "bench"}, {"type", "button"}, {"width", "500"},
                                 {"height", "200"},    {"loop", "0"},       {"recordNum", "0"}};
    EXPECT_EQ(AttributesOf(prompt), expected);
    EXPECT_EQ(prompt.GetContent(), "Flip the switch.");
    ASSERT_EQ(prompt.Children().size(), 2u);
    EXPECT_EQ(AttributesOf(prompt.Children()[0]), (Attributes{{"caption", "OK"}}));
    EXPECT_EQ(AttributesOf(prompt.Children()[1]), (Attributes{{"caption", "Cancel"}}));

    const XmlObject logged = host.Events(xmldef::diagEvent).back();
    EXPECT_EQ(logged.GetAttributeValue(xmldef::caption, ""), "Test Prompts User");
    EXPECT_EQ(logged.GetAttributeValue(xmldef::description, ""), "Bench caption - Scripted caption;Flip the switch.");
    EXPECT_EQ(test.GetStatus(), xmldef::running);
}

TEST_F(Prompts, TestWithoutDeviceOrCaptionNamesWhatItHas) {
    Scripted loose("loose", nullptr);
    loose.interactive = true;
    // With the caption empty the log line falls back to the test's name, "loose".
    loose.caption.clear();
    loose.PromptUser("Ready?", "OK");
    EXPECT_EQ(LastPrompt().GetAttributeValue(xmldef::device, ""), "no device name");
    EXPECT_EQ(LastLogLine(), "no device caption - loose;Ready?");
}

TEST_F(Prompts, RetryAddsTheTryNumberToTheQuestion) {
    std::vector<std::string> questions;
    host.answer = [&](const XmlObject& prompt) {
        questions.push_back(prompt.GetContent());
        return Reply("0");
    };
    test.body = [](Scripted& self, const XmlObject&) {
        self.PromptUser("Count the LEDs.", "OK");
        // False on try 1 makes the run call the body again, and true on try 2 ends it, so exactly
        // two questions are recorded.
        return self.GetCurrentTry() == 2;
    };
    XmlObject command("<runTest/>");
    test.Run(command);
    EXPECT_EQ(questions, (std::vector<std::string>{"Count the LEDs.", "Count the LEDs. (try #2)"}));
}

TEST_F(Prompts, TitleAndPicturesFollowTheRunsSuperLedAndTheBlankTitle) {
    // A blank title wins over the Super LED title but leaves the pictures alone: "yes" with
    // blankTitle gives two spaces as title and still adds hotkeys. "0" counts as off, like a
    // missing attribute.
    const struct {
        const char* attributes;
        bool blankTitle;
        const char* title;  // null: no title attribute
        bool pictures;
    } cases[] = {
        {"", false, nullptr, false},
        {"superLedTest=\"1\"", false, "Super LED Test", true},
        {"superLedTest=\"0\"", true, "  ", false},
        {"superLedTest=\"yes\"", true, "  ", true},
    };
    // One more than the twelve options that get pictures, so the last one shows what happens past
    // the end.
    const std::vector<std::string> items(13, "Drive");
    for (const auto& c : cases) {
        test.blankTitle = c.blankTitle;
        const XmlObject prompt = AskInRun(c.attributes, items);
        EXPECT_EQ(prompt.HasAttribute(xmldef::titleCaption), c.title != nullptr) << c.attributes;
        if (c.title != nullptr) {
            EXPECT_EQ(prompt.GetAttributeValue(xmldef::titleCaption, ""), c.title);
        }
        ASSERT_EQ(prompt.Children().size(), items.size());
        // Options are told apart by address because all thirteen captions are equal; the loop must
        // therefore bind by reference.
        for (const XmlObject& option : prompt.Children())
            EXPECT_EQ(option.HasAttribute(xmldef::hotkey), c.pictures && &option != &prompt.Children().back())
                << c.attributes << ": the thirteenth option has no row of pictures";
    }
    // blankTitle is still true from the last case, which changes the title but not the options
    // checked below.
    const XmlObject prompt = AskInRun("superLedTest=\"1\"", items);
    const struct {
        int row;
        Attributes attributes;
    } rows[] = {
        {0, {{"caption", "Drive"}, {"hotkey", "k"}, {"image", "kbDevice.BMP"}}},
        {7, {{"caption", "Drive"}, {"hotkey", "p"}, {"image", "PowerLed.BMP"}}},
        {8, {{"caption", "Drive"}, {"hotkey", "l"}, {"image", "PowerLed.BMP"}}},
        {11, {{"caption", "Drive"}, {"hotkey", "m"}, {"image", "cdrom.BMP"}}},
        {12, {{"caption", "Drive"}}},
    };
    for (const auto& r : rows) EXPECT_EQ(AttributesOf(prompt.Children()[r.row]), r.attributes) << r.row;
}

TEST_F(Prompts, AnswerIsTheReplysValue) {
    // The number is read from the leading digits: "7 LEDs" gives 7 and "many" gives 0. A missing
    // value or an empty reply also gives 0, so the number alone can't tell these from an answer of
    // 0.
    const struct {
        const char* reply;
        const char* text;
        int number;
    } cases[] = {
        {"<reply value=\"2\"/>", "2", 2},
        {"<reply value=\"7 LEDs\"/>", "7 LEDs", 7},
        {"<reply value=\"many\"/>", "many", 0},
        {"<reply/>", "", 0},
        {"", "", 0},
    };
    std::vector<std::string> items{"One"};
    for (const auto& c : cases) {
        host.answer = [&](const XmlObject&) { return std::string(c.reply); };
        EXPECT_EQ(test.PromptUserText("How many?", items, "button", "500", "200"), c.text) << c.reply;
        EXPECT_EQ(test.PromptUser("How many?", items, "button", "500", "200"), c.number) << c.reply;
    }
}

TEST_F(Prompts, WaitsForThePromptUnderItsOwnState) {
    std::string stateWhileAsked;
    host.answer = [&](const XmlObject&) {
        // Sampled inside the callback, since the waiting state is over by the time PromptUser
        // returns.
        stateWhileAsked = test.GetStatus();
        return Reply("0");
    };
    test.PromptUser("Ready?", "OK");
    EXPECT_EQ(stateWhileAsked, xmldef::waitingForPrompt);
    EXPECT_EQ(test.GetStatus(), xmldef::running);

    // Without a callback the question never leaves, and the test stays waiting.
    host.Unregister();
    EXPECT_THROW(test.PromptUser("Ready?", "OK"), KelError);
    EXPECT_EQ(test.GetStatus(), xmldef::waitingForPrompt);
}

TEST_F(Prompts, TestThatIsNotInteractiveMayNotAsk) {
    test.interactive = false;
    try {
        test.PromptUser("Ready?", "OK");
        ADD_FAILURE() << "asked";
    } catch (const KelError& error) {
        EXPECT_EQ(error.GetTitle(), "Invalid Prompt: test is not interactive");
    }
    // The refusal comes before anything is sent, so not even the log event reaches the host.
    EXPECT_EQ(host.EventCount(), 0u);
}

// No bench::Host is constructed here, and the question returns 0, whereas an unregistered host
// makes it throw.
TEST(PromptWithoutComponent, AsksNoOneAndGetsNothing) {
    Scripted loose("loose", nullptr);
    loose.interactive = true;
    EXPECT_EQ(loose.PromptUser("Ready?", "OK", "Cancel"), 0);
}

// A prompt that answers by itself and tells when it goes.
class CannedPrompt : public Prompt {
public:
    // The flag is held by reference and written in the destructor, so it must outlive the prompt.
    CannedPrompt(std::string value, bool& deleted) : mValue(std::move(value)), mDeleted(deleted) {}
    ~CannedPrompt() override { mDeleted = true; }
    std::string GetPromptResponse(const std::string&) override { return Reply(mValue); }

private:
    std::string mValue;
    bool& mDeleted;
};

TEST_F(Prompts, SwitchedPromptTakesOverTheExchange) {
    // Both flags are declared before asking, so they still exist if its destruction deletes the
    // prompt it holds.
    bool firstDeleted = false;
    bool secondDeleted = false;
    Scripted asking("asking", &unit);
    asking.interactive = true;

    auto* first = new CannedPrompt("2", firstDeleted);
    EXPECT_EQ(asking.SwitchPrompt(first), first);
    EXPECT_EQ(asking.SwitchPrompt(first), first);
    EXPECT_FALSE(firstDeleted) << "switching to the prompt it holds keeps it";
    EXPECT_EQ(asking.PromptUser("Ready?", "OK", "Cancel", "Retry"), 2);

    // Switching to a different prompt deletes the one held before, so the caller must not use or
    // delete first after this.
    asking.SwitchPrompt(new CannedPrompt("0", secondDeleted));
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    // The host would have answered 1; the 2 above and the absence of prompt events show that it
    // was bypassed.
    EXPECT_EQ(host.Events(xmldef::diagPrompt).size(), 0u);
}

}  // namespace
