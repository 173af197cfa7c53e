// Watches the tests as they run, one at a time: shows their progress, puts their questions to
// the operator, and cancels the running test when the operator presses Ctrl-C, when a question
// gets no answer, or when standard output can take no more results. A thread of its own keeps
// the clock moving and sends the cancellation, since the thread that runs the test is inside the
// component until the test ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "component.h"
#include "events.h"
#include "interrupt.h"
#include "operator_prompt.h"
#include "progress_display.h"
#include "run_plan.h"

/// What the monitor does besides canceling: quenlar run does all of it, while quenlar send prints
/// the replies itself and reads its commands from standard input, where no answer can come from.
struct MonitorSettings {
    /// Every reply of the component is printed as it is, the cancellations' among them.
    bool xml = false;
    /// The running test's progress is shown on standard error.
    bool progress = true;
    /// The tests' questions are put to the operator; otherwise each cancels its test unanswered.
    bool answers = true;
};

class TestMonitor : public TestEventHandler {
public:
    TestMonitor(Component& component, const MonitorSettings& settings);
    TestMonitor(const TestMonitor&) = delete;
    TestMonitor& operator=(const TestMonitor&) = delete;
    ~TestMonitor() override;

    /// Runs the test and returns the component's reply; none when the operator has pressed
    /// Ctrl-C already, or the results can no longer be written, and the test is not started. The
    /// test must outlive the monitor.
    std::optional<std::string> Run(const PlannedTest& test);
    /// True once the operator has pressed Ctrl-C: no further test is to start.
    bool Interrupted() const { return mInterrupts.Requested(); }

    void Progress(const XmlObject& update) override;
    std::optional<std::string> Answer(const XmlObject& prompt) override;
    void Log(const std::string& line) override;

private:
    void Watch();
    void OnInterrupt();
    /// Cancels the running test once standard output can take no result.
    void WatchOutput();
    /// A test that is running now must not go on.
    bool Stopping() const { return mInterrupts.Requested() || mOutputLost; }
    /// Sends the cancellation unless it has been sent.
    void EnsureCanceled(const PlannedTest& test);
    void PrintReply(const std::string& reply);

    Component& mComponent;
    const MonitorSettings mSettings;
    InterruptRequests mInterrupts;
    ProgressDisplay mDisplay;
    OperatorPrompt mPrompt;
    std::atomic<bool> mOutputLost{false};

    std::mutex mMutex;
    const PlannedTest* mRunning = nullptr;
    /// The running test has reported itself, and so will see a cancellation: one that comes
    /// before its run has begun is forgotten, since a run clears the mark when it begins.
    bool mReported = false;

    std::mutex mCancelMutex;
    std::condition_variable mCanceled;
    enum class CancelState { none, sending, sent } mCancel = CancelState::none;
    /// Standard output, which the watcher writes to as well.
    std::mutex mOutput;

    std::thread mWatcher;
};
