// Watches the tests as they run, one at a time: shows their progress, puts their questions to
// the operator, and cancels the running test when the operator presses Ctrl-C. A thread of its
// own keeps the clock moving and sends the cancellation, since the thread that runs the test is
// inside the component until the test ends.
#pragma once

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

class TestMonitor : public TestEventHandler {
public:
    /// With `xml`, every reply of the component is printed as it is.
    TestMonitor(Component& component, bool xml);
    TestMonitor(const TestMonitor&) = delete;
    TestMonitor& operator=(const TestMonitor&) = delete;
    ~TestMonitor() override;

    /// Runs the test and returns the component's reply; none when the operator has pressed
    /// Ctrl-C already, and the test is not started. The test must outlive the monitor.
    std::optional<std::string> Run(const PlannedTest& test);
    /// True once the operator has pressed Ctrl-C: no further test is to start.
    bool Interrupted() const { return mInterrupts.Requested(); }

    void Progress(const XmlObject& update) override;
    std::optional<std::string> Answer(const XmlObject& prompt) override;
    void Log(const std::string& line) override;

private:
    void Watch();
    void OnInterrupt();
    /// Sends the cancellation unless it has been sent.
    void EnsureCanceled(const PlannedTest& test);
    void PrintReply(const std::string& reply);

    Component& mComponent;
    const bool mXml;
    InterruptRequests mInterrupts;
    ProgressDisplay mDisplay;
    OperatorPrompt mPrompt;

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
