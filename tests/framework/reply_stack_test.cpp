/*
 * Checks that a pushed reply stays readable at its returned pointer until it is released, and that
 * a release prefers the calling thread's newest reply, first on one thread, then on two, then on
 * four at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "framework/reply_stack.h"

namespace {

TEST(ReplyStack, ReleasesTheNewestReplyFirstAndNothingWhenEmpty) {
    ReplyStack stack;
    stack.ReleaseNewest();
    const char* first = stack.Push("<a/>");
    const char* second = stack.Push("");
    EXPECT_STREQ(first, "<a/>");
    EXPECT_STREQ(second, "");
    stack.ReleaseNewest();
    EXPECT_TRUE(stack.Holds(first));
    EXPECT_FALSE(stack.Holds(second));
    stack.ReleaseNewest();
    // One release more than there were pushes; the size must stay at zero.
    stack.ReleaseNewest();
    EXPECT_EQ(stack.Size(), 0u);
}

// One thread's release never takes the reply that another thread is still reading.
TEST(ReplyStack, EachThreadReleasesItsOwnNewestReply) {
    ReplyStack stack;
    const char* mine = stack.Push("<mine/>");
    const char* theirs = nullptr;
    // Joining first makes theirs the newest reply overall, yet the next release must take mine.
    std::thread([&] { theirs = stack.Push("<theirs/>"); }).join();

    stack.ReleaseNewest();
    EXPECT_FALSE(stack.Holds(mine));
    EXPECT_TRUE(stack.Holds(theirs));

    // With none of its own left, a thread releases the newest of all.
    stack.ReleaseNewest();
    EXPECT_EQ(stack.Size(), 0u);
}

TEST(ReplyStack, KeepsRepliesPushedAndReleasedFromManyThreadsApart) {
    ReplyStack stack;
    std::vector<std::thread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&stack, t] {
            const std::string text = "<reply thread=\"" + std::to_string(t) + "\"/>";
            for (int round = 0; round < 200; ++round) {
                const char* reply = stack.Push(text);
                EXPECT_EQ(std::strcmp(reply, text.c_str()), 0);
                // Each thread holds one reply at a time, so this frees the one just compared; 800
                // pushes and 800 releases leave nothing.
                stack.ReleaseNewest();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(stack.Size(), 0u);
}

}  // namespace
