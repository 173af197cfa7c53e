/*
 * Checks when CreateTestComponentFailureLogFile leaves a "<name>.failure.version" file in the
 * current directory, called directly and through failing commands. The fixture moves the process
 * into a temporary directory, so files written under relative names land where the tests look. It
 * also installs a machine whose factory and diagnostics answers a test can change through Modes.
 * The destructor undoes both, so that later tests in the same process find the old machine and
 * directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/component_fixture.h"
#include "host/machine/machine.h"
#include "quenlar/quenlar.h"

namespace {

namespace fs = std::filesystem;

class ModeMachine : public host::Machine {
public:
    ModeMachine(bool factory, bool diagsCD) : factory(factory), diagsCD(diagsCD) {}
    std::string SmbiosXml() override { return ""; }
    bool IsFactory() override { return factory; }
    bool IsDiagsCD() override { return diagsCD; }

private:
    bool factory;
    bool diagsCD;
};

// Runs in a directory of its own, on a machine in the modes that the test asks for.
class FailureVersionFile : public ComponentTest {
protected:
    FailureVersionFile() : home(fs::current_path()) {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/failure-version-XXXXXX";
        directory = mkdtemp(pattern);
        fs::current_path(directory);
        Modes(true, true);
    }
    ~FailureVersionFile() override {
        host::InstallMachine(std::move(previous));
        // The process leaves the directory before it is removed; otherwise its current directory
        // would no longer exist.
        fs::current_path(home);
        fs::remove_all(directory);
    }

    void Modes(bool factory, bool diagsCD) {
        auto replaced = host::InstallMachine(std::make_unique<ModeMachine>(factory, diagsCD));
        // The constructor makes the first call, so the machine kept here is the one from before
        // the fixture. Later calls get back a ModeMachine, which is dropped when replaced goes out
        // of scope.
        if (!previous) previous = std::move(replaced);
    }
    static std::string Contents(const fs::path& path) {
        std::ifstream file(path);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    fs::path home;
    fs::path directory;
    std::unique_ptr<host::Machine> previous;
};

TEST_F(FailureVersionFile, IsWrittenOnlyForALibraryNameInTheFactoryOnTheDiagnosticsMedium) {
    const struct {
        const char* name;
        bool factory, diagsCD;
        bool written;
    } cases[] = {
        {"libquenlar.so", true, true, true},   {"libquenlar.so.1", true, true, true},
        {"quenlar", true, true, false},        {"sub/libquenlar.so", true, true, false},
        {"libquenlar.so", false, true, false}, {"libquenlar.so", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Modes(c.factory, c.diagsCD);
        std::string name = c.name;
        CreateTestComponentFailureLogFile(name);
        const fs::path file = directory / (name + ".failure.version");
        EXPECT_EQ(fs::exists(file), c.written);
        if (c.written) {
            EXPECT_EQ(Contents(file), "<diagVersion>8.5.0.3625A (x86_64)</diagVersion>\n");
        }
        // "libquenlar.so" occurs three times, and the last two cases expect no file, so one left
        // by the first would fail them. Removing a missing file is no error.
        fs::remove(file);
    }
}

TEST_F(FailureVersionFile, IsNeverRewritten) {
    // The temporary stream is closed at the end of the statement, so "first" is on disk before the
    // call.
    std::ofstream("libquenlar.so.failure.version") << "first";
    std::string name = "libquenlar.so";
    CreateTestComponentFailureLogFile(name);
    EXPECT_EQ(Contents("libquenlar.so.failure.version"), "first");
}

TEST_F(FailureVersionFile, IsWrittenForAFailedRunAndForAnErrorReplyUnderTheCommandsComponent) {
    Identify();
    for (const char* command : {"<runTest device='minimal0' test='minimalTest' outcome='fail' component='a.so'/>",
                                "<bogus component='b.so'/>"})
        component.ExecuteXMLCommand(command);
    // Without an outcome attribute the run passes, so c.so gets no file.
    Send("<runTest device='minimal0' test='minimalTest' component='c.so'/>");
    // A pass whose output tells what its first try met, "failed" among it, is still a pass.
    const XmlObject recovered =
        Send("<runTest device='minimal0' test='minimalTest' outcome='recover' component='d.so'/>");
    EXPECT_EQ(recovered.GetAttributeValue(xmldef::currentState, ""), xmldef::passed);
    EXPECT_TRUE(fs::exists("a.so.failure.version"));
    EXPECT_TRUE(fs::exists("b.so.failure.version"));
    EXPECT_FALSE(fs::exists("c.so.failure.version"));
    EXPECT_FALSE(fs::exists("d.so.failure.version"));
}

}  // namespace
