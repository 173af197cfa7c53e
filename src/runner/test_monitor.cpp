#include "test_monitor.h"

#include <unistd.h>

#include <cstdlib>

#include "results_output.h"
#include "runner_error.h"

namespace {

// The elapsed time on a terminal moves on each second.
constexpr std::chrono::milliseconds kTick{1000};

std::string CancelCommand(const PlannedTest& test) {
    XmlObject command;
    command.SetTag(xmldef::cancelTest);
    command.SetAttribute(xmldef::device, test.device);
    command.SetAttribute(xmldef::test, test.name);
    return command.GetXmlString();
}

std::string Caption(const PlannedTest& test) {
    return test.caption.empty() ? test.name : test.caption;
}

}  // namespace

TestMonitor::TestMonitor(Component& component, const MonitorSettings& settings)
    : mComponent(component),
      mSettings(settings),
      mDisplay(isatty(STDERR_FILENO) == 1),
      mPrompt([this] { return Stopping(); }),
      mWatcher([this] { Watch(); }) {
    HandleTestEvents(this);
}

TestMonitor::~TestMonitor() {
    HandleTestEvents(nullptr);
    mInterrupts.Stop();
    mWatcher.join();
}

std::optional<std::string> TestMonitor::Run(const PlannedTest& test) {
    {
        const std::lock_guard lock(mMutex);
        if (mInterrupts.Requested() || !ResultsWritten()) return std::nullopt;
        mRunning = &test;
        mReported = false;
    }
    {
        const std::lock_guard lock(mCancelMutex);
        mCancel = CancelState::none;
    }
    const auto ended = [this] {
        mDisplay.End();
        const std::lock_guard lock(mMutex);
        mRunning = nullptr;
    };
    if (mSettings.progress) mDisplay.Begin(Caption(test));
    std::string reply;
    try {
        reply = mComponent.Execute(test.command);
    } catch (...) {
        ended();
        throw;
    }
    ended();
    PrintReply(reply);
    return reply;
}

void TestMonitor::Progress(const XmlObject& update) {
    const std::string percent = update.GetAttributeValue(xmldef::percentComplete, "0");
    mDisplay.Update(static_cast<unsigned int>(std::strtoul(percent.c_str(), nullptr, 10)));
    const PlannedTest* running = nullptr;
    {
        const std::lock_guard lock(mMutex);
        mReported = true;
        running = mRunning;
    }
    // Ctrl-C may have come before the test had begun, when it could not see a cancellation.
    if (running != nullptr && Stopping()) EnsureCanceled(*running);
}

std::optional<std::string> TestMonitor::Answer(const XmlObject& prompt) {
    const PlannedTest* running = nullptr;
    {
        const std::lock_guard lock(mMutex);
        running = mRunning;
    }
    const std::string asker = running != nullptr ? Caption(*running) : "";
    std::optional<std::string> answer;
    if (mSettings.answers) {
        mDisplay.Hide();
        answer = mPrompt.Ask(prompt, asker);
        mDisplay.Show();
    } else {
        mDisplay.Say((asker.empty() ? "" : asker + ": ") + prompt.GetContent());
        mDisplay.Say("quenlar: standard input holds the commands, and no answer is given; the test is canceled");
    }
    // A question without an answer, or one given up on Ctrl-C, returns to a test that would go
    // on as though the operator had declined, or had seen what it asked about: neither happened.
    if (running != nullptr && (!answer || Stopping())) EnsureCanceled(*running);
    return answer;
}

void TestMonitor::Log(const std::string& line) {
    mDisplay.Say(line);
}

void TestMonitor::Watch() {
    for (;;) {
        switch (mInterrupts.Wait(kTick)) {
            case InterruptRequests::Wake::timeout:
                mDisplay.Tick();
                WatchOutput();
                break;
            case InterruptRequests::Wake::interrupt:
                OnInterrupt();
                break;
            case InterruptRequests::Wake::stop:
                return;
        }
    }
}

void TestMonitor::OnInterrupt() {
    const PlannedTest* running = nullptr;
    bool reported = false;
    {
        const std::lock_guard lock(mMutex);
        running = mRunning;
        reported = mReported;
    }
    if (running == nullptr) {
        mDisplay.Say("quenlar: interrupted, no further test will start");
        return;
    }
    mDisplay.Say("quenlar: interrupted, canceling " + running->name + "; press Ctrl-C again to stop at once");
    // One that has not reported itself yet is canceled when it does.
    if (reported) EnsureCanceled(*running);
}

void TestMonitor::WatchOutput() {
    if (mOutputLost) return;
    const PlannedTest* running = nullptr;
    bool reported = false;
    {
        const std::lock_guard lock(mMutex);
        running = mRunning;
        reported = mReported;
    }
    // Only a running test has a result still to come: a reader that leaves after the last one
    // has lost nothing, and the next test is not started without a look.
    if (running == nullptr || ResultsWritten()) return;
    mOutputLost = true;
    mDisplay.Say("quenlar: standard output takes no more results, canceling " + running->name);
    if (reported) EnsureCanceled(*running);
}

void TestMonitor::EnsureCanceled(const PlannedTest& test) {
    // Whoever comes second returns only once the test has been canceled. No lock is held while
    // the component cancels: the thread that runs the test holds the component's own while it
    // calls back into the monitor.
    {
        std::unique_lock lock(mCancelMutex);
        if (mCancel != CancelState::none) {
            mCanceled.wait(lock, [this] { return mCancel != CancelState::sending; });
            return;
        }
        mCancel = CancelState::sending;
    }
    const auto sent = [this] {
        {
            const std::lock_guard lock(mCancelMutex);
            mCancel = CancelState::sent;
        }
        mCanceled.notify_all();
    };
    try {
        PrintReply(mComponent.Execute(CancelCommand(test)));
    } catch (const RunnerError& error) {
        mDisplay.Say(std::string("quenlar: cannot cancel ") + test.name + ": " + error.what());
    } catch (...) {
        sent();
        throw;
    }
    sent();
}

void TestMonitor::PrintReply(const std::string& reply) {
    if (!mSettings.xml) return;
    const std::lock_guard lock(mOutput);
    PrintXml(reply);
}
