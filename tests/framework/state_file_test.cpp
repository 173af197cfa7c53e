#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/diagnosis.h"
#include "framework/support/minimal_component.h"
#include "framework/support/minimal_device.h"
#include "framework/support/minimal_test.h"
#include "host/errors.h"
#include "host/persist.h"
#include "host/xml.h"
#include "quenlar/quenlar.h"

namespace {

namespace fs = std::filesystem;

char* Ignore(const char*) {
    return nullptr;
}

// A state file in a directory of its own, written by a component that has run its test once.
class StateFile : public testing::Test {
protected:
    StateFile() {
        char pattern[] = "/tmp/state-file-XXXXXX";
        directory = mkdtemp(pattern);
        path = (directory / "state.bin").string();
    }
    ~StateFile() override {
        Uninitialize(nullptr);
        fs::permissions(directory, fs::perms::owner_all);
        fs::remove_all(directory);
    }

    void StartAndRun() {
        Initialize("<initialize component='first'/>");
        SetCallback(&Ignore);
        FreeLastSetCallbackResult();
        for (const char* command :
             {"<id/>", "<runTest device='minimal0' test='minimalTest' outcome='fail' loop='4' retries='0'/>"}) {
            ExecuteXMLCommand(command);
            FreeLastExecuteXMLCommandResult();
        }
    }
    void Save() { Uninitialize(Element("uninitialize").c_str()); }
    void Load() { Initialize(Element("initialize").c_str()); }
    std::string Element(const std::string& tag) const { return "<" + tag + " persistentFilename='" + path + "'/>"; }
    std::string Bytes() const {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
    void WriteBytes(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
        return names;
    }
    static MinimalTest* RestoredTest() {
        Device* device = pTestComponent->FindDevice("minimal0");
        return device ? dynamic_cast<MinimalTest*>(device->FindTest("minimalTest")) : nullptr;
    }

    fs::path directory;
    std::string path;
};

TEST_F(StateFile, RestoresTheComponentWithItsDevicesTestsAndDiagnoses) {
    StartAndRun();
    Save();
    EXPECT_FALSE(IsInitialized());
    EXPECT_EQ(Entries(), std::vector<std::string>{"state.bin"});

    Load();
    ASSERT_TRUE(IsInitialized());
    // The host names the component anew; without the attribute it has no name.
    EXPECT_EQ(pTestComponent->GetComponentName(), "");
    Device* device = pTestComponent->FindDevice("minimal0");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetCaption(), "Minimal device");
    MinimalTest* test = RestoredTest();
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->GetDevice(), device);
    EXPECT_EQ(test->Runs(), 1u);
    EXPECT_EQ(test->LastOutcome(), "fail");
    EXPECT_EQ(test->GetLoop(), 4);
    ASSERT_NE(device->FindDiagnosis("minimalDiagnosis"), nullptr);
    EXPECT_EQ(device->FindDiagnosis("minimalDiagnosis")->GetDevice(), device);
    EXPECT_EQ(dynamic_cast<MinimalComponent&>(*pTestComponent).Identifications(), 1u);
}

TEST_F(StateFile, RefusesEveryTruncationAndLeavesNoComponentAndTheFileAsItWas) {
    StartAndRun();
    Save();
    const std::string whole = Bytes();
    ASSERT_GT(whole.size(), 100u);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string cut = whole.substr(0, length);
        WriteBytes(cut);
        try {
            Load();
            ADD_FAILURE() << "loaded";
        } catch (const KelError& error) {
            EXPECT_NE(error.GetDescription().find(path), std::string::npos) << error.GetDescription();
        }
        EXPECT_FALSE(IsInitialized());
        EXPECT_EQ(Bytes(), cut);
    }
}

TEST_F(StateFile, RefusesAFileThatHoldsSomethingOtherThanAComponent) {
    {
        optstream stream(path.c_str());
        MinimalDevice device;
        stream << static_cast<const Persistent*>(&device);
        stream.close();
    }
    EXPECT_THROW(Load(), KelError);
    EXPECT_FALSE(IsInitialized());
}

// The process may write files of at most `bytes` for as long as it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : previousHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int);
};

TEST_F(StateFile, AFailedSaveKeepsTheLastGoodFileAndTheComponent) {
    StartAndRun();
    Save();
    const std::string good = Bytes();
    Load();
    try {
        const FileSizeLimit limit(16);
        Save();
        ADD_FAILURE() << "saved";
    } catch (const KelError& error) {
        EXPECT_NE(error.GetDescription().find(path), std::string::npos) << error.GetDescription();
        EXPECT_EQ(error.GetDescription().find(".new"), std::string::npos) << error.GetDescription();
    }
    EXPECT_TRUE(IsInitialized());
    EXPECT_EQ(Bytes(), good);
    EXPECT_EQ(Entries(), std::vector<std::string>{"state.bin"});
    Save();
    EXPECT_FALSE(IsInitialized());
}

TEST_F(StateFile, ASaveBelowAPlainFileRaisesAndKeepsTheComponent) {
    StartAndRun();
    Save();
    Load();
    path = (directory / "state.bin" / "inner.bin").string();
    EXPECT_THROW(Save(), KelError);
    EXPECT_TRUE(IsInitialized());
}

TEST_F(StateFile, ASaveIntoAReadOnlyDirectoryRaisesAndKeepsTheLastGoodFile) {
    if (geteuid() == 0) GTEST_SKIP() << "a read-only directory does not stop root";
    StartAndRun();
    Save();
    const std::string good = Bytes();
    Load();
    fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(Save(), KelError);
    EXPECT_TRUE(IsInitialized());
    EXPECT_EQ(Bytes(), good);
}

TEST_F(StateFile, WritesIntoWhatIsNotARegularFile) {
    StartAndRun();
    path = "/dev/null";
    Save();
    EXPECT_FALSE(IsInitialized());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
