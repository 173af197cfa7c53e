/*
 * Follows a test through Run, from the attributes of the command to the state, error and output in
 * the result. A run may be blocked by a busy device or refused for a bad value; otherwise it calls
 * the body once and again for each retry it needs, and ends passed, failed or canceled. The cases
 * script the body with a lambda, count its calls, and look at the bench host for the events sent.
 * Within one case the same test object runs repeatedly, so the call counter has to be reset
 * between runs whose calls are checked.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/hardware_fault.h"
#include "framework/parameter.h"
#include "framework/support/range_refusal.h"
#include "host/errors.h"
#include "test_bench.h"

namespace {

using bench::Scripted;

// Title of the error reported for a body that returns false without throwing.
constexpr char kMissing[] = "Missing Error Description";

class TestRun : public testing::Test {
protected:
    // The result of running the test for a runTest command with these attributes.
    XmlObject RunWith(const std::string& attributes = "") {
        // The attributes go in as raw text, so a case can pass none, several or malformed ones.
        XmlObject command("<runTest device=\"bench\" test=\"scripted\" " + attributes + "/>");
        return XmlObject(test.Run(command));
    }

    // Null when the result has no error element. Otherwise the pointer leads into the result,
    // which must outlive it, so callers keep the result in a variable.
    static const XmlObject* ErrorOf(const XmlObject& result) {
        for (const XmlObject& child : result.Children())
            if (child.GetTag() == xmldef::error) return &child;
        return nullptr;
    }
    // "(none)" means there is no error element; an error element without a key gives an empty
    // string instead.
    static std::string ErrorKey(const XmlObject& result) {
        const XmlObject* error = ErrorOf(result);
        return error != nullptr ? error->GetAttributeValue(xmldef::key, "") : "(none)";
    }
    static std::string State(const XmlObject& result) { return result.GetAttributeValue(xmldef::currentState, ""); }

    // The order matters: the test holds a pointer to the unit, so the unit is built before it and
    // destroyed after it.
    bench::Host host;
    bench::Unit unit{"bench", "Bench caption", "Bench description"};
    Scripted test{"scripted", &unit};
};

// A body that fails every time is called once plus once per retry. A missing or unusable number
// means one retry, thus two calls, and so do a minus sign and a leading blank. Leading digits are
// enough: "3abc" gives 1 + 3 = 4 calls. From 6 on the command is refused with no call at all, even
// where the number is too large for an int. A ROM test is called once whatever is asked, and its
// 12 is not refused.
TEST_F(TestRun, RetriesAttributeDecidesHowOftenAFailingBodyIsTried) {
    const struct {
        const char* attributes;
        bool romTest;
        int calls;
        const char* error;
    } cases[] = {
        {"", false, 2, kMissing},
        {"retries=\"\"", false, 2, kMissing},
        {"retries=\"0\"", false, 1, kMissing},
        {"retries=\"5\"", false, 6, kMissing},
        {"retries=\"6\"", false, 0, kRange},
        {"retries=\"12\"", false, 0, kRange},
        {"retries=\"99999999999\"", false, 0, kRange},
        {"retries=\"-1\"", false, 2, kMissing},
        {"retries=\" 3\"", false, 2, kMissing},
        {"retries=\"x\"", false, 2, kMissing},
        {"retries=\"3abc\"", false, 4, kMissing},
        {"retries=\"9\"", true, 1, kMissing},
        {"retries=\"12\"", true, 1, kMissing},
    };
    test.body = [](Scripted&, const XmlObject&) { return false; };
    for (const auto& c : cases) {
        test.calls = 0;
        test.romTest = c.romTest;
        const XmlObject result = RunWith(c.attributes);
        EXPECT_EQ(test.calls, c.calls) << c.attributes;
        EXPECT_EQ(State(result), xmldef::failed) << c.attributes;
        EXPECT_EQ(ErrorKey(result), c.error) << c.attributes;
    }
}

TEST_F(TestRun, RangeErrorIsTheHostsAndComesBeforeTheTestDeclaresItself) {
    int declared = 0;
    test.declare = [&](Scripted& self) {
        ++declared;
        // Takes effect on each run that gets as far as declaring, and so overrides the retries of
        // the command.
        self.SetRetries(0);
    };
    test.body = [](Scripted&, const XmlObject&) { return false; };

    const XmlObject refused = RunWith("retries=\"7\"");
    EXPECT_EQ(declared, 0);
    // This code marks a bad request; a failure of the body carries the device and the test
    // instead, as in "benchUnit.scripted".
    EXPECT_EQ(ErrorOf(refused)->GetAttributeValue(xmldef::errorCode, ""), "frontEnd.frontEnd");
    // No try has ended, so the processor is still 0.
    EXPECT_EQ(ErrorOf(refused)->GetContent(), "Bench description, Ran on CPU 0");

    // In range, the test's own SetRetries(0) wins over the command's four.
    RunWith("retries=\"4\"");
    // Only the second run got here; the refused one stopped earlier.
    EXPECT_EQ(declared, 1);
    EXPECT_EQ(test.calls, 1);
}

// A pass after a retry shows in its output what the tries before it met; a fault of the hardware
// is not tried again.
TEST_F(TestRun, OutcomeFollowsTheTriesOfTheBody) {
    // What one call of the body does. A fault is looked at first, then thrown; passed counts only
    // when neither is set.
    struct Outcome {
        bool passed;
        const char* thrown;  // a KelError with this title, instead of returning
        bool fault = false;  // thrown as a HardwareFault
    };
    // A noted try has its number and the error's title, followed by a comma and the content if
    // there is any.
    constexpr char kNoted[] = "Try 1: Missing Error Description\n";
    constexpr char kFirstNoted[] = "Try 1: First, what it met\n";
    const struct {
        const char* label;
        // One entry for each expected call, so the size is also the expected number of calls.
        std::vector<Outcome> tries;
        const char* state;
        const char* error;
        const char* output;
    } cases[] = {
        {"passes at once", {{true, nullptr}}, xmldef::passed, "(none)", ""},
        {"passes on the retry", {{false, nullptr}, {true, nullptr}}, xmldef::passed, "(none)", kNoted},
        {"fails twice", {{false, nullptr}, {false, nullptr}}, xmldef::failed, kMissing, kNoted},
        {"throws, then passes", {{false, "First"}, {true, nullptr}}, xmldef::passed, "(none)", kFirstNoted},
        {"returns false, then throws", {{false, nullptr}, {false, "Second"}}, xmldef::failed, "Second", kNoted},
        {"throws, then returns false", {{false, "First"}, {false, nullptr}}, xmldef::failed, kMissing, kFirstNoted},
        {"fault on the first try", {{false, "Stuck bit", true}}, xmldef::failed, "Stuck bit", ""},
        {"fault on the retry", {{false, nullptr}, {false, "Stuck bit", true}}, xmldef::failed, "Stuck bit", kNoted},
    };
    for (const auto& c : cases) {
        test.calls = 0;
        // The lambda refers to this round's case, so it is set anew each time.
        test.body = [&](Scripted& self, const XmlObject&) {
            // The counter is already raised when the body runs, so the first try reads entry 0.
            // With more tries than entries, at() throws, and the run reports an internal error
            // that none of the cases expects.
            const Outcome& outcome = c.tries.at(self.calls - 1);
            const KelError error(outcome.thrown != nullptr ? outcome.thrown : "", "what it met", "");
            if (outcome.fault) throw HardwareFault(error);
            if (outcome.thrown != nullptr) throw error;
            return outcome.passed;
        };
        const XmlObject result = RunWith();
        EXPECT_EQ(test.calls, static_cast<int>(c.tries.size())) << c.label;
        EXPECT_EQ(State(result), c.state) << c.label;
        EXPECT_EQ(ErrorKey(result), c.error) << c.label;
        // Only a try that is followed by another is noted here. The failure of the last one is the
        // error element instead: after two failures the output tells of try 1 alone.
        EXPECT_EQ(result.FindFirstMatch(xmldef::output, "")->GetContent(), c.output) << c.label;
    }
}

TEST_F(TestRun, ErrorOfTheLastTryNamesDeviceTestAndProcessor) {
    test.body = [this](Scripted& self, const XmlObject&) -> bool {
        // Gives the tries processors 4, 5 and 6, so the "CPU 6" below can only come from the last
        // one.
        host.machine->cpu = 3 + self.calls;
        if (self.calls < 3) throw KelError("Broken " + std::to_string(self.calls), "content", "");
        // A FrontendError of the body is the body's failure, not a bad request.
        throw FrontendError("Broken 3", "last content");
    };
    const XmlObject result = RunWith("retries=\"2\"");

    EXPECT_EQ(test.calls, 3);
    const XmlObject* error = ErrorOf(result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetAttributeValue(xmldef::key, ""), "Broken 3");
    EXPECT_EQ(error->GetAttributeValue(xmldef::errorCode, ""), "benchUnit.scripted");
    EXPECT_EQ(error->GetContent(), "Bench description, last content, Ran on CPU 6");
    // All three tries end by throwing, so the reset does not depend on a normal return.
    EXPECT_EQ(host.machine->affinityResets.load(), 3) << "each try ends with the affinity reset";
}

TEST_F(TestRun, OtherExceptionsBecomeAnInternalErrorWithoutRetry) {
    const struct {
        const char* label;
        // The description ends with the text of what was thrown: what() for a standard exception,
        // the characters themselves for a string. An int has no text, so nothing follows the last
        // comma.
        std::function<void()> thrower;
        const char* description;
    } cases[] = {
        {"std::runtime_error", [] { throw std::runtime_error("boom"); }, "bench, scripted, boom"},
        {"character string", [] { throw "text"; }, "bench, scripted, text"},
        {"std::string", [] { throw std::string("words"); }, "bench, scripted, words"},
        {"int", [] { throw 7; }, "bench, scripted, "},
    };
    // Differs from 0, so that the "CPU 0" below cannot be the machine's current processor.
    host.machine->cpu = 5;
    for (const auto& c : cases) {
        test.calls = 0;
        test.body = [&](Scripted&, const XmlObject&) -> bool {
            c.thrower();
            return true;
        };
        const XmlObject result = RunWith("retries=\"3\"");
        // Three retries were allowed, yet the first such exception ends the run.
        EXPECT_EQ(test.calls, 1) << c.label;
        const XmlObject* error = ErrorOf(result);
        ASSERT_NE(error, nullptr) << c.label;
        EXPECT_EQ(error->GetAttributeValue(xmldef::key, ""), "Belvaro Diagnostics internal error") << c.label;
        EXPECT_EQ(error->GetAttributeValue(xmldef::errorCode, ""), "frontEnd.frontEnd") << c.label;
        // No try ended normally, so no processor was recorded.
        EXPECT_EQ(error->GetContent(), std::string("Bench description, ") + c.description + ", Ran on CPU 0")
            << c.label;
    }
}

TEST_F(TestRun, RejectedParameterFailsBeforeTheBody) {
    BooleanParameter verbose("verbose", "Verbose", "Say more", false);
    test.declare = [&](Scripted& self) { self.AddParameter(&verbose); };

    const XmlObject refused = RunWith("verbose=\"2\"");
    EXPECT_EQ(test.calls, 0);
    EXPECT_EQ(ErrorKey(refused), kRange);
    // A bad parameter value counts as a bad request, like retries out of range.
    EXPECT_EQ(ErrorOf(refused)->GetAttributeValue(xmldef::errorCode, ""), "frontEnd.frontEnd");

    // The same test runs normally after the refusal, and the body sees the parsed value: "1" makes
    // GetValue true, which passes.
    test.body = [&](Scripted&, const XmlObject&) { return verbose.GetValue(); };
    EXPECT_EQ(State(RunWith("verbose=\"1\"")), xmldef::passed);
}

TEST_F(TestRun, RunsDoNotGrowTheParameterList) {
    BooleanParameter verbose("verbose", "Verbose", "Say more", false);
    test.declare = [&](Scripted& self) { self.AddParameter(&verbose); };
    // Each run calls declare and so adds the same parameter again; after three runs the
    // description must still list it once.
    for (int run = 0; run < 3; ++run) RunWith();

    const XmlObject description(test.GetXmlString());
    int declared = 0;
    for (const XmlObject& child : description.Children())
        declared += child.GetAttributeValue(xmldef::name, "") == "verbose" ? 1 : 0;
    EXPECT_EQ(declared, 1);
}

TEST_F(TestRun, BodyReadsTheTryNumberAndTheRunsNumbersFromTheCommand) {
    std::vector<std::string> tries;
    test.body = [&](Scripted& self, const XmlObject& command) {
        // Run writes the number of the try into the command before each call, counting from 1.
        tries.push_back(command.GetAttributeValue(xmldef::currentTry, ""));
        return self.calls == 2;
    };
    const XmlObject result = RunWith("loop=\"4\" recordNum=\"-2x\"");
    EXPECT_EQ(tries, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(result.GetAttributeValue(xmldef::loop, ""), "4");
    // The number ends at the first character that cannot belong to it. Unlike retries, recordNum
    // keeps its minus sign.
    EXPECT_EQ(result.GetAttributeValue(xmldef::recordNum, ""), "-2");
}

TEST_F(TestRun, BusyDeviceBlocksWithoutStartingTheRun) {
    // Leaves loop 3 and recordNum 8 in the test, for the comparison with the blocked run.
    RunWith("loop=\"3\" recordNum=\"8\"");
    unit.SetBusyFlag(true);
    test.calls = 0;
    const std::size_t updatesBefore = host.Updates().size();

    // A blocked run must not take over these numbers, since no run with them has begun.
    const XmlObject result = RunWith("loop=\"9\" recordNum=\"9\"");
    EXPECT_EQ(State(result), xmldef::blocked);
    EXPECT_EQ(result.GetAttributeValue(xmldef::percentComplete, ""), "0");
    EXPECT_EQ(result.GetAttributeValue(xmldef::loop, ""), "3") << "the numbers of the run before";
    EXPECT_EQ(result.GetAttributeValue(xmldef::recordNum, ""), "8");
    EXPECT_EQ(ErrorOf(result), nullptr);
    EXPECT_EQ(test.calls, 0);
    // The flag was set by someone else, so the blocked run must not clear it on its way out.
    EXPECT_TRUE(unit.IsBusy());
    // One progress event, the blocked one: no Begin.
    EXPECT_EQ(host.Updates().size(), updatesBefore + 1);
    EXPECT_EQ(host.Updates().back(), xmldef::blocked);

    EXPECT_TRUE(test.IsBlocked());
    // With no device there is no busy flag to look at, and the answer is false.
    EXPECT_FALSE(Scripted("loose", nullptr).IsBlocked());
}

TEST_F(TestRun, LockingTestHoldsItsDeviceUntilTheRunEndsHoweverItEnds) {
    test.locksDevice = true;
    const struct {
        const char* label;
        std::function<bool(bench::Host&)> body;
        // Whether the exception leaves Run itself instead of ending up in the result.
        bool throwsOut;
    } cases[] = {
        {"passes", [](bench::Host&) { return true; }, false},
        {"body throws", [](bench::Host&) -> bool { throw std::runtime_error("boom"); }, false},
        {"final progress event throws",
         [](bench::Host& host) {
             // Removing the callback from inside the body lets Begin's event through and makes
             // only the final one fail.
             host.Unregister();
             return true;
         },
         true},
    };
    for (const auto& c : cases) {
        // Each case begins with a callback, even after one that removed it.
        host.Register();
        bool busyInside = false;
        test.body = [&](Scripted&, const XmlObject&) {
            // The flag can only be observed from inside the body, because Run has released the
            // device by the time it returns.
            busyInside = unit.IsBusy();
            return c.body(host);
        };
        if (c.throwsOut)
            EXPECT_THROW(RunWith(), KelError) << c.label;
        else
            RunWith();
        EXPECT_TRUE(busyInside) << c.label;
        EXPECT_FALSE(unit.IsBusy()) << c.label;
    }

    // Without a callback even Begin's event fails; the device is free all the same.
    host.Unregister();
    test.calls = 0;
    EXPECT_THROW(RunWith(), KelError);
    // Begin's event comes before the first try, so its failure keeps the body from being called.
    EXPECT_EQ(test.calls, 0);
    EXPECT_FALSE(unit.IsBusy());
}

TEST_F(TestRun, CancelCountsOnlyWhileTheRunGoesOn) {
    test.Cancel();
    EXPECT_EQ(State(RunWith()), xmldef::passed) << "a run clears an earlier cancel";

    test.calls = 0;
    test.body = [](Scripted& self, const XmlObject&) {
        self.SetProgress(40, 100);
        self.Cancel();
        // With the default of one retry, this would normally lead to a second call and then to an
        // error.
        return false;
    };
    const std::size_t updatesBefore = host.Updates().size();
    const XmlObject result = RunWith();
    EXPECT_EQ(State(result), xmldef::canceled);
    EXPECT_EQ(test.calls, 1) << "the retry is not made";
    // The progress stays where the body left it; a run that passes ends at 100.
    EXPECT_EQ(result.GetAttributeValue(xmldef::percentComplete, ""), "40");
    EXPECT_EQ(ErrorOf(result), nullptr);
    // Begin's event and the body's; none for the cancel.
    EXPECT_EQ(host.Updates().size(), updatesBefore + 2);

    test.body = [](Scripted& self, const XmlObject&) {
        self.Cancel();
        return true;
    };
    EXPECT_EQ(State(RunWith()), xmldef::canceled) << "even when the try passed";

    // A body that stops with an error when it sees the cancellation, on its last try.
    test.body = [](Scripted& self, const XmlObject&) -> bool {
        self.Cancel();
        throw KelError("Canceled", "", "");
    };
    // With zero retries the throwing try is the last one; with the default another would be left.
    // The cancellation has to win in both.
    for (const char* retries : {"retries=\"0\"", ""}) {
        const XmlObject stopped = RunWith(retries);
        EXPECT_EQ(State(stopped), xmldef::canceled) << retries;
        EXPECT_EQ(ErrorOf(stopped), nullptr) << retries;
    }

    // What the hardware showed before the cancellation came is reported all the same.
    test.body = [](Scripted& self, const XmlObject&) -> bool {
        self.Cancel();
        throw HardwareFault(KelError("Memory compare mismatch", "", ""));
    };
    // A KelError thrown after the cancel is dropped, as above; a HardwareFault in the same place
    // is kept.
    EXPECT_EQ(ErrorKey(RunWith()), "Memory compare mismatch");
}

// Starts a thread: the host's second thread, sending cancelTest while the run goes on.
TEST_F(TestRun, CancelFromAnotherThreadEndsTheRunCanceled) {
    // The mutex guards both flags, and one condition variable serves both directions. The body
    // sets running and waits for canceled; the other thread waits for running, cancels, and sets
    // canceled. Cancel therefore falls within the run without any sleeping, and since each wait
    // checks its flag, a notification sent before the wait began is not missed.
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    bool canceled = false;
    test.body = [&](Scripted&, const XmlObject&) {
        std::unique_lock lock(mutex);
        running = true;
        changed.notify_all();
        // Waiting releases the mutex, which the other thread needs in order to go on.
        changed.wait(lock, [&] { return canceled; });
        return true;
    };
    int loopSeen = 0;
    std::thread canceller([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running; });
        // What the cancelTest command does and reports.
        if (test.GetName() == "scripted") test.Cancel();
        // Read while the run is going on, so the command's numbers are already in place: 2 + 3 =
        // 5.
        loopSeen = test.GetLoop() + test.GetRecordNum();
        canceled = true;
        changed.notify_all();
    });
    const XmlObject result = RunWith("loop=\"2\" recordNum=\"3\"");
    // Has to come before loopSeen is read and before the locals the thread refers to go away.
    canceller.join();
    EXPECT_EQ(State(result), xmldef::canceled);
    EXPECT_EQ(loopSeen, 5);
}

// With no device, Run throws to its caller instead of returning a failed result.
TEST_F(TestRun, TestWithoutDeviceIsRefused) {
    Scripted loose("loose", nullptr);
    XmlObject command("<runTest/>");
    try {
        loose.Run(command);
        ADD_FAILURE() << "ran without a device";
    } catch (const KelError& error) {
        EXPECT_EQ(error.GetTitle(), "Device not found");
    }
    EXPECT_EQ(loose.calls, 0);
}

TEST_F(TestRun, DirectRunDeclaresParsesAndCallsTheBodyAlone) {
    BooleanParameter verbose("verbose", "Verbose", "Say more", false);
    test.declare = [&](Scripted& self) { self.AddParameter(&verbose); };
    test.body = [&](Scripted&, const XmlObject&) { return verbose.GetValue(); };

    EXPECT_TRUE(test.DirectDoRun(XmlObject("<runTest verbose=\"1\"/>")));
    // Run turns this error into a failed result; the direct call lets it out to the caller.
    EXPECT_THROW(test.DirectDoRun(XmlObject("<runTest verbose=\"2\"/>")), FrontendError);
    // Neither a status nor an event comes of a direct run, even one that passed.
    EXPECT_EQ(test.GetStatus(), "");
    EXPECT_EQ(host.EventCount(), 0u);
}

}  // namespace
