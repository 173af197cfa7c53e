// The files that the runner and the component open by name, the state file and those of the
// working directory: a FIFO, a device or a link put in a file's place is refused, or left alone,
// at once and naming it, and nothing is written through a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/swapped_link.h"
#include "system/runner_process.h"

namespace {

namespace fs = std::filesystem;
using runner_process::Contains;
using runner_process::Outcome;

const std::string kServer = QUENLAR_MACHINES_DIR "/server.xml";

// What stands at a file's name instead of the file.
enum class Planted { fifo, linkToFile, linkToDevice, danglingLink, directory };

// What stands at the name of a file to be written, and what the debug line says of it.
const struct {
    Planted planted;
    const char* problem;
} kWrittenNowhere[] = {{Planted::fifo, "not a regular file"},
                       {Planted::linkToFile, "a symbolic link"},
                       {Planted::danglingLink, "a symbolic link"}};

class NamedFiles : public runner_process::RunnerTest {
protected:
    /// Runs quenlar in its working directory, which must end within the limit.
    Outcome RunWithin(const std::vector<std::string>& arguments, const std::string& input = "",
                      const std::vector<std::string>& environment = {}) {
        Launch(arguments, {input, std::nullopt, environment});
        if (!EndsWithin(std::chrono::seconds(10))) {
            ADD_FAILURE() << "still running after 10 s: waits on a file, or reads one without end";
            Signal(SIGKILL);
        }
        return Finish();
    }

    /// Puts the thing at the name in the working directory; a link to a file leads to the
    /// victim, which holds "kept", and a dangling one to where the victim would be.
    fs::path Plant(const std::string& name, Planted planted) {
        const fs::path path = directory / name;
        fs::remove_all(path);
        fs::remove(victim);
        switch (planted) {
            case Planted::fifo:
                EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
                break;
            case Planted::linkToFile:
                std::ofstream(victim) << "kept";
                fs::create_symlink(victim, path);
                break;
            case Planted::linkToDevice:
                fs::create_symlink("/dev/zero", path);
                break;
            case Planted::danglingLink:
                fs::create_symlink(victim, path);
                break;
            case Planted::directory:
                fs::create_directory(path);
                break;
        }
        return path;
    }

    /// True when the thing planted at path is still there as it was, and so is the victim.
    bool LeftAlone(const fs::path& path, Planted planted) const {
        const fs::file_status status = fs::symlink_status(path);
        switch (planted) {
            case Planted::fifo:
                return fs::is_fifo(status);
            case Planted::linkToFile:
                return fs::is_symlink(status) && runner_process::ReadFile(victim) == "kept";
            case Planted::linkToDevice:
                return fs::is_symlink(status);
            case Planted::danglingLink:
                return fs::is_symlink(status) && !fs::exists(victim);
            case Planted::directory:
                return fs::is_directory(status);
        }
        return false;
    }

    const fs::path victim = directory / "victim";
};

TEST_F(NamedFiles, AStateFileThatIsNoRegularFileIsRefusedNamingIt) {
    for (const Planted planted : {Planted::fifo, Planted::linkToDevice, Planted::directory}) {
        SCOPED_TRACE(static_cast<int>(planted));
        const fs::path state = Plant("state.bin", planted);
        const Outcome id = RunWithin({"--machine", kServer, "--state", state.string(), "id"});
        EXPECT_EQ(id.status, 2);
        EXPECT_TRUE(Contains(id.err, state.string() + ": not a regular file")) << id.err;
        EXPECT_TRUE(LeftAlone(state, planted));
    }
}

// A library named for the runner to load in place of the component's own.
TEST_F(NamedFiles, ALibraryThatIsNoRegularFileIsRefusedNamingIt) {
    for (const Planted planted : {Planted::fifo, Planted::directory}) {
        SCOPED_TRACE(static_cast<int>(planted));
        const fs::path library = Plant("libquenlar.so", planted);
        const Outcome id = RunWithin({"--machine", kServer, "id"}, "", {"QUENLAR_LIBRARY=" + library.string()});
        EXPECT_EQ(id.status, 2);
        EXPECT_TRUE(Contains(id.err, "cannot load " + library.string() + ": not a regular file")) << id.err;
    }
}

// The configuration log and the log of excluded modules, which the exclusion list below makes
// for the server's modules, are skipped with a debug line naming them.
TEST_F(NamedFiles, TheDimmLogsAreNeitherWaitedForNorWrittenThroughALink) {
    std::ofstream(directory / "MemoryVendorExcludeParts.xml")
        << "<excludeDimmVendor><excludeDimmInfo excludeDimmVendorName='Sim' excludeDimmJdec117ID='86' "
           "excludeDimmJdec118ID='5A'/></excludeDimmVendor>";
    for (const char* log : {"dimmConfig.log", "DimmVendorExcludeParts.log"}) {
        for (const auto& kind : kWrittenNowhere) {
            SCOPED_TRACE(std::string(log) + " " + kind.problem);
            const fs::path path = Plant(log, kind.planted);
            const Outcome id = RunWithin({"--debug", "--machine", kServer, "id"});
            EXPECT_EQ(id.status, 0) << id.err;
            EXPECT_TRUE(Contains(id.err, std::string(log) + " not written: " + kind.problem)) << id.err;
            EXPECT_TRUE(LeftAlone(path, kind.planted));
            fs::remove(path);
        }
    }
    // With nothing in the way both logs are written.
    const Outcome id = RunWithin({"--machine", kServer, "id"});
    EXPECT_EQ(id.status, 0) << id.err;
    EXPECT_TRUE(Contains(runner_process::ReadFile(directory / "dimmConfig.log"), "_"));
    EXPECT_TRUE(Contains(runner_process::ReadFile(directory / "DimmVendorExcludeParts.log"), "Sim,86,5a"));
}

// Another process holds the configuration log locked, as a second run that is stopped does: the
// identification waits a while for it, then goes on without the log, and says so.
TEST_F(NamedFiles, ADimmLogThatAnotherProcessKeepsLockedIsSkipped) {
    const fs::path log = directory / "dimmConfig.log";
    std::ofstream(log) << "held\n";
    int locked[2];
    ASSERT_EQ(pipe(locked), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const int file = open(log.c_str(), O_WRONLY | O_CLOEXEC);
        if (file < 0 || lockf(file, F_LOCK, 0) != 0 || write(locked[1], "l", 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char byte = 0;
    const bool held = read(locked[0], &byte, 1) == 1;
    const Outcome id = held ? RunWithin({"--debug", "--machine", kServer, "id"}) : Outcome{};
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(locked[0]);
    close(locked[1]);
    ASSERT_TRUE(held);
    EXPECT_EQ(id.status, 0) << id.err;
    EXPECT_TRUE(Contains(id.err, "dimmConfig.log not written: locked by another process")) << id.err;
    EXPECT_EQ(runner_process::ReadFile(log), "held\n");
}

// In a working directory that everyone may write to, as /tmp, a log that another user put there
// is theirs: the identification writes neither log into it, and says so.
TEST_F(NamedFiles, ADimmLogThatAnotherUserOwnsInASharedFolderIsNotWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
    ASSERT_EQ(chmod(directory.c_str(), 01777), 0);
    std::ofstream(directory / "MemoryVendorExcludeParts.xml")
        << "<excludeDimmVendor><excludeDimmInfo excludeDimmVendorName='Sim' excludeDimmJdec117ID='86' "
           "excludeDimmJdec118ID='5A'/></excludeDimmVendor>";
    const char* const logs[] = {"dimmConfig.log", "DimmVendorExcludeParts.log"};
    for (const char* log : logs) {
        std::ofstream(directory / log) << "theirs\n";
        ASSERT_EQ(chown((directory / log).c_str(), 65534, 65534), 0);
    }
    const Outcome id = RunWithin({"--debug", "--machine", kServer, "id"});
    EXPECT_EQ(id.status, 0) << id.err;
    for (const char* log : logs) {
        SCOPED_TRACE(log);
        EXPECT_TRUE(Contains(id.err, std::string(log) + " not written: another user's file in a shared folder"))
            << id.err;
        EXPECT_EQ(runner_process::ReadFile(directory / log), "theirs\n");
    }
}

// Another user makes a link to a folder of root's in a folder that everyone may write to, and
// names the state file through it: the link is not followed, so root's run neither saves into
// that folder nor loads the state file there, and says why, naming the path. Root's own link
// there is followed, and so is the other user's in a folder that is not shared.
TEST_F(NamedFiles, AStateFileIsNotReachedThroughAFolderLinkThatAnotherUserPlantedInASharedFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can start another user's process";
    constexpr uid_t kOther = 65534;
    const fs::path roots = directory / "roots";
    const fs::path shared = directory / "shared";
    const fs::path open = directory / "open";  // everyone may write to it, but it is not sticky
    for (const auto& [folder, mode] : {std::pair{roots, 0700}, std::pair{shared, 01777}, std::pair{open, 0777}}) {
        fs::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), static_cast<mode_t>(mode)), 0);
    }
    // Makes a link to root's folder at the name, as the other user or as root.
    const auto link = [&](const fs::path& at, bool byAnother) {
        const pid_t child = fork();
        if (child == 0) {
            if (byAnother && (setgid(kOther) != 0 || setuid(kOther) != 0)) _exit(1);
            _exit(symlink(roots.c_str(), at.c_str()) == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    const fs::path state = roots / "st.bin";
    const struct {
        const char* what;
        fs::path folder;
        bool byAnother;
        bool followed;
    } cases[] = {
        {"another user's link in a shared folder", shared, true, false},
        {"root's own link in a shared folder", shared, false, true},
        {"another user's link in a folder that is not shared", open, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = c.folder / "dir";
        fs::remove(dir);
        ASSERT_TRUE(link(dir, c.byAnother));
        const std::string named = (dir / "st.bin").string();
        const std::string refused = named + ": another user's symbolic link in a shared folder";

        fs::remove_all(roots);
        fs::create_directory(roots);
        const Outcome save = RunWithin({"--machine", kServer, "--state", named, "id"});
        EXPECT_EQ(save.status, c.followed ? 0 : 2) << save.err;
        EXPECT_EQ(Contains(save.err, refused), !c.followed) << save.err;
        EXPECT_EQ(fs::is_empty(roots), !c.followed);

        ASSERT_EQ(RunWithin({"--machine", kServer, "--state", state.string(), "id"}).status, 0);
        const std::string saved = runner_process::ReadFile(state);
        const Outcome load = RunWithin({"--machine", kServer, "--state", named, "id"});
        EXPECT_EQ(load.status, c.followed ? 0 : 2) << load.err;
        EXPECT_EQ(Contains(load.err, refused), !c.followed) << load.err;
        if (!c.followed) {
            EXPECT_EQ(runner_process::ReadFile(state), saved);
        }
    }
}

// A list that is there but no regular file is an error, as a list that does not parse is.
TEST_F(NamedFiles, AListThatIsNoRegularFileIsRefusedNamingIt) {
    for (const char* list : {"MemorySpareParts.xml", "MemorySpareParts.dat", "MemoryVendorExcludeParts.xml"}) {
        for (const Planted planted : {Planted::fifo, Planted::linkToDevice}) {
            SCOPED_TRACE(std::string(list) + (planted == Planted::fifo ? " FIFO" : " device"));
            const fs::path path = Plant(list, planted);
            const Outcome id = RunWithin({"--machine", kServer, "id"});
            EXPECT_NE(id.status, 0);
            EXPECT_TRUE(Contains(id.err, std::string(list) + ": not a regular file")) << id.err;
            EXPECT_TRUE(LeftAlone(path, planted));
            fs::remove(path);
        }
    }
}

// Another process swaps the spare-part list, over and over, between a link to a list and a link to
// a FIFO. Each open of the FIFO that reaches it lets a writer waiting at its other end go on, and
// is counted: no identification opens it, whether it then reads the list or refuses the FIFO.
TEST_F(NamedFiles, AListSwappedToAFifoAsItIsReadIsNeverOpened) {
    const fs::path list = directory / "list.xml";
    std::ofstream(list) << "<SparePartDimmDeviceList/>";
    swapped_link::SwappedLink swapped(directory / "MemorySpareParts.xml", list);
    std::vector<int> statuses;
    for (int id = 0; id < 10; ++id) statuses.push_back(RunWithin({"--machine", kServer, "id"}).status);
    EXPECT_EQ(swapped.FifoOpens(), 0u);
    for (const int status : statuses) EXPECT_TRUE(status == 0 || status == 2) << status;
}

// A file far larger than any state or list, and sparse so that it costs no room, is refused
// before it is read: reading its zeros would outlast the time limit.
TEST_F(NamedFiles, AStateFileOrAListLargerThanItsKindCanBeIsRefusedUnread) {
    for (const char* name :
         {"state.bin", "MemorySpareParts.xml", "MemorySpareParts.dat", "MemoryVendorExcludeParts.xml"}) {
        SCOPED_TRACE(name);
        const fs::path path = directory / name;
        std::ofstream{path};
        fs::resize_file(path, std::uintmax_t{100} << 30);
        const Outcome id = RunWithin({"--machine", kServer, "--state", (directory / "state.bin").string(), "id"});
        EXPECT_EQ(id.status, 2);
        EXPECT_TRUE(Contains(id.err, std::string(name) + ": larger than 16 MiB")) << id.err;
        fs::remove(path);
    }
}

// The file is made only where nothing stands: whatever stands there is left alone.
TEST_F(NamedFiles, TheFailureVersionFileIsMadeOnlyWhereNothingStands) {
    const std::string machine = (directory / "factory.xml").string();
    std::ofstream(machine) << R"(<machine factory="1" diagsCD="1"/>)";
    const std::string failing = "<noSuchCommand component='libquenlar.so'/>\n";
    for (const auto& [planted, problem] : kWrittenNowhere) {
        SCOPED_TRACE(problem);
        const fs::path path = Plant("libquenlar.so.failure.version", planted);
        const Outcome send = RunWithin({"--debug", "--machine", machine, "send"}, failing);
        EXPECT_TRUE(Contains(send.out, "<error")) << send.out;
        EXPECT_TRUE(Contains(send.err, "libquenlar.so.failure.version not written: " + std::string(problem)))
            << send.err;
        EXPECT_TRUE(LeftAlone(path, planted));
        fs::remove(path);
    }
    RunWithin({"--machine", machine, "send"}, failing);
    EXPECT_EQ(runner_process::ReadFile(directory / "libquenlar.so.failure.version"),
              "<diagVersion>8.5.0.3625A (x86_64)</diagVersion>\n");
    // An earlier failure's file is kept without a word.
    const Outcome again = RunWithin({"--debug", "--machine", machine, "send"}, failing);
    EXPECT_FALSE(Contains(again.err, "not written")) << again.err;
}

}  // namespace
