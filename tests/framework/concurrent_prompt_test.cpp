// Prompts on threads of their own: these cases start threads.

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/prompt.h"
#include "test_bench.h"

namespace {

using bench::Reply;
using bench::Scripted;

class ConcurrentPrompts : public testing::Test {
protected:
    // Needed for a prompt to be asked at all: when the test is not interactive, its prompt ends
    // without sending an event.
    ConcurrentPrompts() { test->interactive = true; }

    // The order of these members matters. They are destroyed in reverse, so the test goes first
    // and waits for its prompt threads while the unit and the host those threads rely on still
    // exist.
    bench::Host host;
    bench::Unit unit{"bench", "Bench caption", "Bench description"};
    std::unique_ptr<Scripted> test = std::make_unique<Scripted>("scripted", &unit);
};

// The answer "3" becomes the result 3, the zero-based index of "None". The test keeps the prompt
// in its own list, so the returned pointer is borrowed and must not be deleted by the caller.
TEST_F(ConcurrentPrompts, AnswerArrivesOnThePromptsOwnThread) {
    host.answer = [](const XmlObject&) { return Reply("3"); };
    std::vector<std::string> items{"Top", "Middle", "Bottom", "None"};
    ConcurrentPrompt* asked = test->ConcurrentPromptUser("Which LED blinks?", items, "button", "500", "200");
    // The results are read only after the prompt's thread has ended.
    asked->WaitForExit();

    EXPECT_TRUE(asked->IsFinished());
    EXPECT_EQ(asked->GetResult(), 3);
    ASSERT_EQ(test->prompts.size(), 1u);
    EXPECT_EQ(test->prompts[0].get(), asked);
    const XmlObject prompt = host.Events(xmldef::diagPrompt).at(0);
    EXPECT_EQ(prompt.GetContent(), "Which LED blinks?");
    EXPECT_EQ(prompt.Children().size(), items.size());
    EXPECT_EQ(test->GetStatus(), xmldef::running);
}

// The picture offers 12 devices, so valid answers run from 0 to 11. The rows 12 and -1 lie just
// outside either end and give an empty name instead of a device.
TEST_F(ConcurrentPrompts, DevicePicturePromptNamesTheChosenDevice) {
    const struct {
        const char* answer;
        const char* device;
    } cases[] = {
        {"0", "Keyboard"}, {"7", "Green Power LED"}, {"8", "Red Power LED"}, {"11", "Combo Drive"}, {"12", ""},
        {"-1", ""},
    };
    for (const auto& c : cases) {
        host.answer = [&](const XmlObject&) { return Reply(c.answer); };
        ConcurrentPrompt* asked = test->startSuperLEDPrompt();
        // Also keeps the next pass from replacing host.answer, which refers to this pass's row,
        // while a prompt thread may still call it.
        asked->WaitForExit();
        EXPECT_EQ(test->SuperLEDResponseString(asked), c.device) << c.answer;
    }
    // Finished prompts stay in the test's list, one for each row.
    EXPECT_EQ(test->prompts.size(), std::size(cases));

    const XmlObject prompt = host.Events(xmldef::diagPrompt).at(0);
    EXPECT_EQ(prompt.GetContent(), "Select the device that its LED is blinking");
    EXPECT_EQ(prompt.GetAttributeValue(xmldef::type, ""), "button");
    ASSERT_EQ(prompt.Children().size(), 12u);
    EXPECT_EQ(prompt.Children()[0].GetAttributeValue(xmldef::caption, ""), "Keyboard");
    EXPECT_EQ(prompt.Children()[11].GetAttributeValue(xmldef::caption, ""), "Combo Drive");
}

TEST_F(ConcurrentPrompts, PromptOfATestThatIsNotInteractiveEndsWithoutAnAnswer) {
    test->interactive = false;
    std::vector<std::string> items{"Yes", "No"};
    ConcurrentPrompt* asked = test->ConcurrentPromptUser("Lit?", items, "button", "500", "200");
    asked->WaitForExit();

    EXPECT_FALSE(asked->IsFinished());
    // Zero is also the index of the first item, so the result alone cannot show that nobody
    // answered; IsFinished() makes the difference.
    EXPECT_EQ(asked->GetResult(), 0);
    EXPECT_EQ(host.EventCount(), 0u);
}

// Holds a prompt open until destruction has begun, then checks that the destructor did not return
// before the answer was given.
TEST_F(ConcurrentPrompts, DestroyingTheTestWaitsUntilItsPromptsAreAnswered) {
    std::mutex mutex;
    std::condition_variable changed;
    bool asking = false;
    bool destroying = false;
    bool answered = false;
    host.answer = [&](const XmlObject&) {
        std::unique_lock lock(mutex);
        asking = true;
        changed.notify_all();
        // Waiting releases the mutex, which lets onDestroy take it and set the flag. If the test
        // waited for its prompts before calling onDestroy, both threads would block for good.
        changed.wait(lock, [&] { return destroying; });
        answered = true;
        return Reply("1");
    };
    test->onDestroy = [&] {
        const std::lock_guard lock(mutex);
        destroying = true;
        changed.notify_all();
    };
    std::vector<std::string> items{"Yes", "No"};
    test->ConcurrentPromptUser("Lit?", items, "button", "500", "200");
    {
        // The test must not be destroyed before the prompt is really open, or the case would prove
        // nothing. The predicate also covers a notification sent before this wait starts.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return asking; });
    }

    // The prompt's thread still sets the test's state after the answer; the test outlasts it.
    test.reset();
    const std::lock_guard lock(mutex);
    EXPECT_TRUE(answered);
}

}  // namespace
