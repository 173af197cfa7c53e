#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/reply_stack.h"
#include "framework/support/minimal_component.h"
#include "framework/test_component.h"
#include "host/errors.h"
#include "host/machine/machine.h"
#include "host/text.h"
#include "host/xml.h"
#include "quenlar/quenlar.h"

namespace {

// What the host's callback does with each event; by default nothing.
std::function<void(const char* event)> onEvent;

char* Callback(const char* event) {
    if (onEvent) onEvent(event);
    return nullptr;
}

// A machine in the factory, running from the diagnostics medium, where a failed run leaves its
// failure version file; the working directory is one of its own for as long as it is installed.
class FactoryMedium : public host::Machine {
public:
    std::string SmbiosXml() override { return ""; }
    bool IsFactory() override { return true; }
    bool IsDiagsCD() override { return true; }
};

class InstalledFactoryMedium {
public:
    InstalledFactoryMedium() : mHome(std::filesystem::current_path()) {
        char pattern[] = "/tmp/entry-points-XXXXXX";
        directory = mkdtemp(pattern);
        std::filesystem::current_path(directory);
        mPrevious = host::InstallMachine(std::make_unique<FactoryMedium>());
    }
    ~InstalledFactoryMedium() {
        host::InstallMachine(std::move(mPrevious));
        std::filesystem::current_path(mHome);
        std::filesystem::remove_all(directory);
    }

    std::filesystem::path directory;

private:
    std::filesystem::path mHome;
    std::unique_ptr<host::Machine> mPrevious;
};

/// Sends a command and releases its reply, as a host does.
XmlObject Execute(const char* command) {
    XmlObject reply(ExecuteXMLCommand(command));
    FreeLastExecuteXMLCommandResult();
    return reply;
}

class EntryPoints : public testing::Test {
protected:
    ~EntryPoints() override {
        onEvent = nullptr;
        Uninitialize(nullptr);
    }

    static void StartWithCallback(const char* element = "<initialize component='libquenlar.so'/>") {
        Initialize(element);
        SetCallback(&Callback);
        FreeLastSetCallbackResult();
    }
};

TEST_F(EntryPoints, AnswerUninitializedUntilAComponentExists) {
    EXPECT_FALSE(IsInitialized());
    Uninitialize("<uninitialize persistentFilename='/nonexistent/state'/>");
    const std::string uninitialized = "<error key=\"Uninitialized Test Component\"/>";
    EXPECT_EQ(XmlObject(SetCallback(&Callback)).GetXmlString(), uninitialized);
    FreeLastSetCallbackResult();
    EXPECT_EQ(Execute("<getDiagVersion/>").GetXmlString(), uninitialized);

    // A callback given before the component is not kept for it.
    Initialize("<initialize/>");
    EXPECT_TRUE(IsInitialized());
    EXPECT_THROW(ExecuteXMLCommand("<id/>"), KelError);
}

TEST_F(EntryPoints, ConfirmTheCallbackAndKeepEveryReplyUntilReleased) {
    Initialize("<initialize/>");
    EXPECT_EQ(XmlObject(SetCallback(&Callback)).GetXmlString(),
              "<diagOutput type=\"setCallback\" status=\"Success\"/>");
    FreeLastSetCallbackResult();
    const std::size_t before = executeXMLCommandResultStack.Size();
    char* first = ExecuteXMLCommand("<getDiagVersion/>");
    char* second = ExecuteXMLCommand("<deviceAction/>");
    EXPECT_STREQ(second, "");
    FreeLastExecuteXMLCommandResult();
    EXPECT_TRUE(executeXMLCommandResultStack.Holds(first));
    EXPECT_FALSE(executeXMLCommandResultStack.Holds(second));
    FreeLastExecuteXMLCommandResult();
    EXPECT_EQ(executeXMLCommandResultStack.Size(), before);
    FreeLastExecuteXMLCommandResult();
    FreeLastSetCallbackResult();
}

TEST_F(EntryPoints, InitializeReplacesAnEarlierComponentWithoutSavingIt) {
    StartWithCallback();
    Execute("<id/>");
    Initialize("<initialize component='second'/>");
    auto* component = dynamic_cast<MinimalComponent*>(pTestComponent);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetComponentName(), "second");
    EXPECT_EQ(component->FindDevice("minimal0"), nullptr);
}

TEST_F(EntryPoints, SwitchDebugOutputOnOnlyForExactlyOne) {
    for (const char* value : {"true", "01", "yes"}) {
        Initialize((std::string("<initialize debugEnabled='") + value + "'/>").c_str());
        EXPECT_FALSE(IsDebugOutputEnabled()) << value;
    }
    Initialize("<initialize debugEnabled='1'/>");
    EXPECT_TRUE(IsDebugOutputEnabled());
    EnableDebugOutput(false);
}

TEST_F(EntryPoints, RefuseANullText) {
    EXPECT_THROW(Initialize(nullptr), KelError);
    Initialize("<initialize/>");
    EXPECT_THROW(ExecuteXMLCommand(nullptr), KelError);
    InitializeTCTranslator(nullptr);
}

// From inside the callback only a cancellation and the version may be sent; anything else would
// wait for the very command that is running.
TEST_F(EntryPoints, AnswerACommandFromInsideTheCallbackWithAnErrorButRunACancellation) {
    StartWithCallback();
    Execute("<id/>");
    std::vector<std::string> replies;
    bool initializeRefused = false;
    onEvent = [&](const char* event) {
        if (XmlObject(event).GetTag() != xmldef::diagUpdate) return;
        onEvent = nullptr;
        for (const char* command : {"<id/>", "<getDiagVersion/>", "<cancelTest device='minimal0' test='minimalTest'/>"})
            replies.push_back(Execute(command).GetTag());
        try {
            Initialize("<initialize/>");
        } catch (const KelError&) {
            initializeRefused = true;
        }
    };
    const XmlObject result = Execute("<runTest device='minimal0' test='minimalTest' outcome='wait'/>");
    EXPECT_EQ(replies, (std::vector<std::string>{"error", "diagVersion", "diagOutput"}));
    EXPECT_TRUE(initializeRefused);
    EXPECT_EQ(result.GetAttributeValue(xmldef::currentState, ""), xmldef::canceled);
    EXPECT_NE(pTestComponent->FindDevice("minimal0"), nullptr);
}

// The host's second thread sends cancelTest once the test shows it is under way. A canceled run
// is no failure, on whichever try the cancellation came, also when the test stops with an error.
TEST_F(EntryPoints, CancelFromASecondThreadEndsTheRunCanceledWithoutAFailureFile) {
    const InstalledFactoryMedium factory;
    StartWithCallback();
    Execute("<id/>");
    const struct {
        const char* attributes;
        const char* output;  // what the tries before the canceled one met
    } cases[] = {
        {"outcome='wait' retries='0'", ""},
        {"outcome='wait'", ""},
        {"outcome='stop' retries='0'", ""},
        {"outcome='stop'", "Try 1: Minimal failure, Not yet the last try\n"},
        {"outcome='stop' retries='2'",
         "Try 1: Minimal failure, Not yet the last try\nTry 2: Minimal failure, Not yet the last try\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        std::atomic<bool> underWay = false;
        onEvent = [&](const char* event) {
            const XmlObject update(event);
            if (update.GetAttributeValue(xmldef::percentComplete, "") == "50") underWay = true;
        };
        std::thread host([&] {
            while (!underWay) std::this_thread::yield();
            const XmlObject reply = Execute("<cancelTest device='minimal0' test='minimalTest'/>");
            EXPECT_EQ(reply.GetAttributeValue(xmldef::status, ""), "Success");
        });
        const XmlObject result =
            Execute((std::string("<runTest device='minimal0' test='minimalTest' component='libquenlar.so' ") +
                     c.attributes + "/>")
                        .c_str());
        host.join();
        EXPECT_EQ(result.GetAttributeValue(xmldef::currentState, ""), xmldef::canceled);
        EXPECT_EQ(result.FindFirstMatch(xmldef::error, ""), nullptr);
        ASSERT_NE(result.FindFirstMatch(xmldef::output, ""), nullptr);
        EXPECT_EQ(result.FindFirstMatch(xmldef::output, "")->GetContent(), c.output);
        EXPECT_FALSE(std::filesystem::exists(factory.directory / "libquenlar.so.failure.version"));
    }

    // The same host and modes leave the file after a run that failed.
    onEvent = nullptr;
    const XmlObject failed =
        Execute("<runTest device='minimal0' test='minimalTest' component='libquenlar.so' outcome='fail'/>");
    EXPECT_EQ(failed.GetAttributeValue(xmldef::currentState, ""), xmldef::failed);
    EXPECT_TRUE(std::filesystem::exists(factory.directory / "libquenlar.so.failure.version"));
}

// Another host thread's `<id/>`, held in its first callback until released, or for two seconds
// at most, so that a call held behind it fails the test rather than hangs it.
class IdHeldInItsCallback {
public:
    IdHeldInItsCallback() {
        onEvent = [this](const char*) {
            if (mFirst.test_and_set()) return;
            std::unique_lock lock(mMutex);
            mHeld = true;
            mChanged.notify_all();
            mReleasedInTime = mChanged.wait_for(lock, std::chrono::seconds(2), [&] { return mReleased; });
            mHeld = false;
        };
        mCommand = std::thread([] { Execute("<id/>"); });
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [&] { return mHeld; });
    }
    IdHeldInItsCallback(const IdHeldInItsCallback&) = delete;
    IdHeldInItsCallback& operator=(const IdHeldInItsCallback&) = delete;
    ~IdHeldInItsCallback() {
        Release();
        onEvent = nullptr;
    }

    bool Held() {
        const std::lock_guard lock(mMutex);
        return mHeld;
    }
    /// Lets the id go on and waits for its end; true when it was released before its time ran out.
    bool Release() {
        {
            const std::lock_guard lock(mMutex);
            mReleased = true;
            mChanged.notify_all();
        }
        if (mCommand.joinable()) mCommand.join();
        return mReleasedInTime;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::atomic_flag mFirst;
    bool mHeld = false;
    bool mReleased = false;
    bool mReleasedInTime = false;
    std::thread mCommand;
};

// A host thread that its own callback waits for, as another host thread waits in the callback
// of a command, is answered at once: whether a component exists, and the version.
TEST_F(EntryPoints, AnswerWhatTouchesNoStateWhileAnotherThreadWaitsInTheCallbackOfItsCommand) {
    const struct {
        const char* call;
        bool (*answer)();
    } cases[] = {
        {"IsInitialized", [] { return IsInitialized(); }},
        {"getDiagVersion", [] { return Execute("<getDiagVersion/>").GetXmlString() == kDiagVersion; }},
    };
    StartWithCallback();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        IdHeldInItsCallback id;
        EXPECT_TRUE(c.answer());
        EXPECT_TRUE(id.Release());
    }
}

// A cancellation may meet devices that the identification is replacing: it waits for that one
// command, and is answered as soon as it ends.
TEST_F(EntryPoints, CancelWaitsForACommandThatMayChangeTheDevices) {
    StartWithCallback();
    Execute("<id/>");
    IdHeldInItsCallback id;
    std::atomic<bool> heldWhenAnswered = true;
    std::thread cancel([&] {
        const XmlObject reply = Execute("<cancelTest device='minimal0' test='minimalTest'/>");
        heldWhenAnswered = id.Held();
        EXPECT_EQ(reply.GetAttributeValue(xmldef::status, ""), "Success");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(id.Held());
    EXPECT_TRUE(id.Release());
    cancel.join();
    EXPECT_FALSE(heldWhenAnswered);
}

// Six threads a processor, as on a busy machine, so that a thread is often preempted while it
// holds what its command needs.
void CrowdOntoTwoProcessors() {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &two);
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
}

// Other host threads send commands back to back, each as soon as its last was answered, while one
// more command waits for its turn: it gets it within a bound, whatever the others send.
TEST_F(EntryPoints, GiveEveryCommandItsTurnWhileOtherThreadsSendBackToBack) {
    const struct {
        const char* stream;
        std::vector<const char*> commands;  // each sender sends these in turn, over and over
    } cases[] = {
        {"cancellations", {"<cancelTest device='minimal0' test='minimalTest'/>"}},
        {"versions", {"<getDiagVersion/>"}},
        {"cancellations among commands",
         {"<cancelTest device='minimal0' test='minimalTest'/>", "<diagRunBegin/>",
          "<cancelTest device='minimal0' test='minimalTest'/>", "<runTest device='minimal0' test='minimalTest'/>"}},
    };
    constexpr int kSenders = 12;
    constexpr auto kBound = std::chrono::seconds(1);
    StartWithCallback();
    Execute("<id/>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        std::atomic<bool> stop = false;
        std::atomic<int> sending = 0;
        std::vector<std::thread> senders;
        for (int sender = 0; sender < kSenders; ++sender) {
            senders.emplace_back([&] {
                CrowdOntoTwoProcessors();
                ++sending;
                while (!stop) {
                    for (const char* command : c.commands) {
                        ExecuteXMLCommand(command);
                        FreeLastExecuteXMLCommandResult();
                    }
                }
            });
        }
        while (sending < kSenders) std::this_thread::yield();
        for (const char* command : {"<catalog/>", "<id/>"}) {
            SCOPED_TRACE(command);
            std::mutex mutex;
            std::condition_variable changed;
            bool answered = false;
            std::thread waiter([&] {
                Execute(command);
                const std::lock_guard lock(mutex);
                answered = true;
                changed.notify_all();
            });
            bool inTime = false;
            {
                std::unique_lock lock(mutex);
                inTime = changed.wait_for(lock, kBound, [&] { return answered; });
            }
            EXPECT_TRUE(inTime);
            // Stopped at once when the command is late, so that the test ends in any case.
            if (!inTime) stop = true;
            waiter.join();
        }
        stop = true;
        for (std::thread& sender : senders) sender.join();
    }
}

// The kernel's word for a thread of this process: S while it sleeps, waiting for a lock say.
char ThreadState(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), {}};
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() ? stat[nameEnd + 2] : '?';
}

bool AwaitSleeping(const std::atomic<pid_t>& thread) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (const pid_t id = thread.load(); id != 0 && ThreadState(id) == 'S') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// One host thread sends tests back to back while another waits to be admitted: the waiting
// command runs after the test that it waited for and before the next one, round after round.
TEST_F(EntryPoints, AdmitWaitingCommandsInTheOrderInWhichTheyCame) {
    StartWithCallback();
    Execute("<id/>");
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> captions;
    bool testWaiting = false;
    onEvent = [&](const char* event) {
        const XmlObject element(event);
        const std::lock_guard lock(mutex);
        if (element.GetTag() == xmldef::diagEvent) captions.push_back(element.GetAttributeValue("caption", ""));
        // The waiting test reports itself halfway before it waits.
        if (element.GetTag() == xmldef::diagUpdate && element.GetAttributeValue("percentComplete", "") == "50") {
            testWaiting = true;
            changed.notify_all();
        }
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        {
            const std::lock_guard lock(mutex);
            captions.clear();
            testWaiting = false;
        }
        std::thread tests([] {
            Execute("<runTest device='minimal0' test='minimalTest' outcome='wait'/>");
            for (int test = 0; test < 5; ++test) Execute("<runTest device='minimal0' test='minimalTest'/>");
        });
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return testWaiting; });
        }
        std::atomic<pid_t> waiter = 0;
        std::thread catalog([&] {
            waiter = gettid();
            Execute("<catalog/>");
        });
        EXPECT_TRUE(AwaitSleeping(waiter));
        Execute("<cancelTest device='minimal0' test='minimalTest'/>");
        tests.join();
        catalog.join();

        const std::lock_guard lock(mutex);
        ASSERT_GE(captions.size(), 3u);
        EXPECT_EQ(captions[0], "Test Started");
        EXPECT_EQ(captions[2], "Building Catalog");
    }
}

}  // namespace
