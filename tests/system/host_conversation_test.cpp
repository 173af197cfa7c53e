// A host's whole conversation with the minimal component, through the library's ten entry points.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quenlar/quenlar.h"

namespace {

namespace fs = std::filesystem;

// The entry points, as a host finds them.
struct Library {
    // decltype only names the types declared in the header and does not use the functions, so this
    // program need not be linked against the library to have pointers of the right signature.
    decltype(&::Initialize) initialize;
    decltype(&::Uninitialize) uninitialize;
    decltype(&::IsInitialized) isInitialized;
    decltype(&::SetCallback) setCallback;
    decltype(&::FreeLastSetCallbackResult) freeLastSetCallbackResult;
    decltype(&::ExecuteXMLCommand) executeXMLCommand;
    decltype(&::FreeLastExecuteXMLCommandResult) freeLastExecuteXMLCommandResult;
    decltype(&::CreateTestComponentFailureLogFile) createFailureLogFile;
    decltype(&::SetDataRepositoryProvider) setDataRepositoryProvider;
    decltype(&::InitializeTCTranslator) initializeTranslator;
};

template <class F>
void Find(void* handle, const char* name, F& function) {
    // The cast is unchecked: the name and the member passed with it must belong together, or a
    // call would go out with the wrong signature. A missing name throws here instead of leaving a
    // null pointer to be called later.
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (function == nullptr) throw std::runtime_error(std::string("no entry point ") + name);
}

// Loaded once and kept, as a host keeps its components.
void* Handle() {
    static void* const handle = [] {
        // RTLD_NOW makes an unresolved function fail at loading and not in the middle of a test.
        // With RTLD_LOCAL the library's symbols do not join the global scope, so they are looked
        // up through this handle. It is never closed, which keeps the pointers in Minimal valid.
        void* opened = dlopen(QUENLAR_LIB_DIR "/libquenlar-minimal.so", RTLD_NOW | RTLD_LOCAL);
        if (opened == nullptr) throw std::runtime_error(dlerror());
        return opened;
    }();
    return handle;
}

const Library& Minimal() {
    // Filled on first use and then shared. The language guards the initialization of a local
    // static, so host threads may call this at the same time.
    static const Library library = [] {
        void* handle = Handle();
        Library found{};
        Find(handle, "Initialize", found.initialize);
        Find(handle, "Uninitialize", found.uninitialize);
        Find(handle, "IsInitialized", found.isInitialized);
        Find(handle, "SetCallback", found.setCallback);
        Find(handle, "FreeLastSetCallbackResult", found.freeLastSetCallbackResult);
        Find(handle, "ExecuteXMLCommand", found.executeXMLCommand);
        Find(handle, "FreeLastExecuteXMLCommandResult", found.freeLastExecuteXMLCommandResult);
        Find(handle, "CreateTestComponentFailureLogFile", found.createFailureLogFile);
        Find(handle, "SetDataRepositoryProvider", found.setDataRepositoryProvider);
        Find(handle, "InitializeTCTranslator", found.initializeTranslator);
        return found;
    }();
    return library;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The host's side of the callback: it keeps the events, answers prompts, and tells whoever
// waits for it when the waiting test has got going.
class Host {
public:
    // The callback is a plain function pointer that carries no object, so it has to find its host
    // through this single instance.
    static Host& The() {
        static Host host;
        return host;
    }

    static char* Callback(const char* event) { return The().Receive(event); }

    // Call this before each waiting test. A testWaiting left true by an earlier run would let
    // AwaitWaitingTest return at once, and the cancel could be sent before the new test has got
    // going.
    void Reset(std::string answer, bool cancel) {
        const std::lock_guard lock(mutex);
        events.clear();
        promptAnswer = std::move(answer);
        cancelFromCallback = cancel;
        testWaiting = false;
        cancelReplies.clear();
    }
    /// False when the test has not got going within a generous while.
    bool AwaitWaitingTest() {
        std::unique_lock lock(mutex);
        // The condition is checked before the wait as well, so a report that came earlier is not
        // missed, and waking without cause does not end the wait.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return testWaiting; });
    }
    std::vector<std::string> Events() {
        const std::lock_guard lock(mutex);
        return events;
    }
    std::vector<std::string> CancelReplies() {
        const std::lock_guard lock(mutex);
        return cancelReplies;
    }

private:
    // A prompt is answered with promptAnswer. An update at 50 percent either cancels the test from
    // inside the callback or wakes the waiting thread, as cancelFromCallback says. Any other event
    // is only recorded, and null goes back.
    char* Receive(const std::string& event) {
        std::unique_lock lock(mutex);
        events.push_back(event);
        if (event.starts_with("<diagPrompt")) return Copy("<answer value=\"" + promptAnswer + "\"/>");
        // The waiting test reports itself halfway before it waits.
        if (!event.starts_with("<diagUpdate") || !Contains(event, "percentComplete=\"50\"")) return nullptr;
        if (cancelFromCallback) {
            // The lock is given up for the command, because a std::mutex cannot be taken twice by
            // one thread: an event sent to this host during the command would otherwise block in
            // Receive.
            lock.unlock();
            // This command runs while the runTest that led to the callback is still going. Its
            // reply is copied into a string first, since the next line releases the library's own
            // text.
            const std::string reply = Minimal().executeXMLCommand("<cancelTest device='minimal0' test='minimalTest'/>");
            Minimal().freeLastExecuteXMLCommandResult();
            lock.lock();
            cancelReplies.push_back(reply);
        } else {
            testWaiting = true;
            changed.notify_all();
        }
        return nullptr;
    }
    static char* Copy(const std::string& text) {
        // One byte more than the text, for the closing null. Nothing on this side deletes the
        // copy; it leaves with the callback's return value.
        char* copy = new char[text.size() + 1];
        std::memcpy(copy, text.c_str(), text.size() + 1);
        return copy;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::vector<std::string> cancelReplies;
    std::string promptAnswer = "0";
    bool cancelFromCallback = false;
    bool testWaiting = false;
};

class HostConversation : public testing::Test {
protected:
    HostConversation() {
        char pattern[] = "/tmp/host-conversation-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, which is why the pattern is a
        // writable array and not a literal.
        directory = mkdtemp(pattern);
        Host::The().Reset("0", false);
    }
    ~HostConversation() override {
        // This runs even when an assertion has ended the test early, so the next test finds the
        // library uninitialized. With null no state file is named.
        lib.uninitialize(nullptr);
        fs::remove_all(directory);
    }

    std::string Send(const std::string& command) {
        // The reply has to be copied before it is released; the string keeps it for the caller.
        std::string reply = lib.executeXMLCommand(command.c_str());
        lib.freeLastExecuteXMLCommandResult();
        return reply;
    }
    // The callback is set after every initialize, also when a component is restored. The reply is
    // copied before it is released, as in Send.
    void Start(const std::string& element) {
        lib.initialize(element.c_str());
        const std::string reply = lib.setCallback(&Host::Callback);
        lib.freeLastSetCallbackResult();
        EXPECT_TRUE(Contains(reply, "status=\"Success\"")) << reply;
    }
    std::string RunTest(const std::string& outcome) {
        return Send("<runTest device='minimal0' test='minimalTest' retries='0' outcome='" + outcome + "'/>");
    }
    /// Runs the waiting test while another thread, as another host thread would, cancels it.
    std::string RunCanceledFromAnotherThread(std::string& cancelReply) {
        // runTest returns only when the test is over, so the cancel must come from a second
        // thread. That thread waits for the report at 50 percent, which shows that there is a
        // running test to cancel.
        std::thread canceller([&] {
            if (Host::The().AwaitWaitingTest())
                cancelReply = Send("<cancelTest device='minimal0' test='minimalTest'/>");
        });
        std::string result = RunTest("wait");
        // Joining puts the other thread's write to cancelReply before the caller's read of it. The
        // reply stays empty if the test never got going.
        canceller.join();
        return result;
    }
    /// What a component answers that should not change when it is saved and restored.
    std::vector<std::string> Answers() {
        // The elements of a braced list are evaluated from left to right, so the commands go out
        // in the same order each time. The last one cancels when no test is running.
        return {Send("<catalog/>"), RunTest("pass"), Send("<runDiagnosis device='minimal0'/>"),
                Send("<cancelTest device='minimal0' test='minimalTest'/>")};
    }

    const Library& lib = Minimal();
    fs::path directory;
};

TEST_F(HostConversation, RunsFromInitializeToARestoredComponent) {
    lib.initializeTranslator(nullptr);
    lib.setDataRepositoryProvider(nullptr);
    // The two calls above are made before initialize and must not count as initializing the
    // component.
    EXPECT_FALSE(lib.isInitialized());
    Start("<initialize component='libquenlar-minimal.so'/>");
    ASSERT_TRUE(lib.isInitialized());

    const std::string catalog = Send("<catalog/>");
    EXPECT_TRUE(Contains(catalog, "<device name=\"minimal\"")) << catalog;
    EXPECT_TRUE(Contains(catalog, "name=\"minimalTest\"")) << catalog;
    EXPECT_TRUE(Contains(Send("<id/>"), "<device name=\"minimal0\""));

    EXPECT_TRUE(Contains(RunTest("pass"), "currentState=\"passed\""));
    EXPECT_TRUE(Contains(RunTest("prompt"), "currentState=\"passed\""));
    // The same prompt outcome now fails: the answer 0 passes the test, and 1 fails it.
    Host::The().Reset("1", false);
    EXPECT_TRUE(Contains(RunTest("prompt"), "currentState=\"failed\""));

    std::string cancelReply;
    EXPECT_TRUE(Contains(RunCanceledFromAnotherThread(cancelReply), "currentState=\"canceled\""));
    EXPECT_TRUE(Contains(cancelReply, "type=\"cancelTest\"")) << cancelReply;

    // From here Receive sends the cancel itself, inside the callback. The single stored reply
    // shows that it happened once, and the test must still end as canceled.
    Host::The().Reset("0", true);
    EXPECT_TRUE(Contains(RunTest("wait"), "currentState=\"canceled\""));
    ASSERT_EQ(Host::The().CancelReplies().size(), 1u);
    EXPECT_TRUE(Contains(Host::The().CancelReplies()[0], "status=\"Success\""));
    // With the flag left on, any later test that reports 50 percent would be canceled too.
    Host::The().Reset("0", false);

    const std::string diagnosis = Send("<runDiagnosis device='minimal0'/>");
    EXPECT_TRUE(Contains(diagnosis, "<diagnosisResult device=\"minimal0\"")) << diagnosis;
    EXPECT_TRUE(Contains(diagnosis, "currentState=\"passed\"")) << diagnosis;

    // Taken after all the other commands and just before saving, so that nothing but the save and
    // the restore lies between the two sets of answers.
    const std::vector<std::string> before = Answers();
    const std::string state = (directory / "state.bin").string();
    lib.uninitialize(("<uninitialize persistentFilename='" + state + "'/>").c_str());
    EXPECT_FALSE(lib.isInitialized());
    ASSERT_TRUE(fs::exists(state));

    Start("<initialize persistentFilename='" + state + "' component='libquenlar-minimal.so'/>");
    ASSERT_TRUE(lib.isInitialized());
    // No id command is sent after the restore, so the device minimal0 that these commands name has
    // to come from the state file.
    EXPECT_EQ(Answers(), before);
}

TEST(HostLibrary, ExportsItsProcessObjectsAndConstantsByName) {
    for (const char* name : {"pTestComponent", "executeXMLCommandResultStack", "setCallbackResultStack",
                             "SearchDeviceClassRegistrar", "InterfaceClassRegistrar", "ParameterListClassRegistrar"})
        EXPECT_NE(dlsym(Handle(), name), nullptr) << name;

    // The symbol is the character array itself, so its address is already the text. DLIB_NONE
    // below is a pointer variable: its address must be read once more to get the null it holds.
    const auto* version = static_cast<const char*>(dlsym(Handle(), "kel_version"));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version, "NudrixVersion 8.5.0.3625A (x86_64)");

    const auto* none = static_cast<void* const*>(dlsym(Handle(), "DLIB_NONE"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(*none, nullptr);
    // The thread attributes, as a host written in C++ finds them.
    const struct {
        // These are mangled C++ names, the first standing for ThreadPhoManager::AllClear, with 16
        // and 8 as the lengths of its two parts. They carry no type, so reading an int through
        // them relies on the declaration in the library.
        const char* symbol;
        int value;
    } attributes[] = {{"_ZN16ThreadPhoManager8AllClearE", 0}, {"_ZN16ThreadPhoManager8DetachedE", 1}};
    for (const auto& attribute : attributes) {
        const auto* found = static_cast<const int*>(dlsym(Handle(), attribute.symbol));
        ASSERT_NE(found, nullptr) << attribute.symbol;
        EXPECT_EQ(*found, attribute.value) << attribute.symbol;
    }
}

// Twenty rounds on one component give the two threads many chances to meet in a different order,
// and show that a canceled test leaves the component ready for the next one.
TEST_F(HostConversation, CancelsFromAnotherThreadOverAndOver) {
    Start("<initialize component='libquenlar-minimal.so'/>");
    Send("<id/>");
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Needed in every round: testWaiting is still true from the round before, and the
        // canceling thread would not wait for the new test.
        Host::The().Reset("0", false);
        std::string cancelReply;
        EXPECT_TRUE(Contains(RunCanceledFromAnotherThread(cancelReply), "currentState=\"canceled\""));
        EXPECT_TRUE(Contains(cancelReply, "status=\"Success\"")) << cancelReply;
    }
}

}  // namespace
