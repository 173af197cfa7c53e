#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "framework/reply_stack.h"
#include "framework/support/minimal_component.h"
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

class EntryPoints : public testing::Test {
protected:
    ~EntryPoints() override {
        onEvent = nullptr;
        Uninitialize(nullptr);
    }

    /// Sends a command and releases its reply, as a host does.
    static XmlObject Execute(const char* command) {
        XmlObject reply(ExecuteXMLCommand(command));
        FreeLastExecuteXMLCommandResult();
        return reply;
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

// From inside the callback only a cancellation may be sent; anything else would wait for the
// very command that is running.
TEST_F(EntryPoints, AnswerACommandFromInsideTheCallbackWithAnErrorButRunACancellation) {
    StartWithCallback();
    Execute("<id/>");
    std::vector<std::string> replies;
    bool initializeRefused = false;
    onEvent = [&](const char* event) {
        if (XmlObject(event).GetTag() != xmldef::diagUpdate) return;
        onEvent = nullptr;
        for (const char* command : {"<id/>", "<cancelTest device='minimal0' test='minimalTest'/>"})
            replies.push_back(Execute(command).GetTag());
        try {
            Initialize("<initialize/>");
        } catch (const KelError&) {
            initializeRefused = true;
        }
    };
    const XmlObject result = Execute("<runTest device='minimal0' test='minimalTest' outcome='wait'/>");
    EXPECT_EQ(replies, (std::vector<std::string>{"error", "diagOutput"}));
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

}  // namespace
