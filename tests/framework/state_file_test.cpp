#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>

#include "framework/diagnosis.h"
#include "framework/scope_exit.h"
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
        // The system's reason, as a full disk gives its own.
        EXPECT_EQ(error.GetDescription(), path + ": writing it failed: " + std::strerror(EFBIG));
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

// The number of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// A save removes what an earlier one of the same state file left when its process was killed,
// and nothing that a save still running may be writing, nor another user's file: a temporary of
// this user's whose process has ended or that has not been written to for a good while, and that
// no process holds locked.
TEST_F(StateFile, ASaveRemovesWhatAnInterruptedSaveOfTheSameFileLeft) {
    StartAndRun();
    Save();
    Load();
    Save();
    const std::string whole = Bytes();
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(getpid());
    enum Kind { unlocked, locked, old, link, anotherUsers };
    const struct {
        std::string name;
        std::string bytes;
        Kind kind;
        bool left;
    } cases[] = {
        {"state.bin." + ended + ".0.new", whole, unlocked, false},
        {"state.bin." + ended + ".1.new", whole.substr(0, 20), unlocked, false},
        {"state.bin." + ended + ".2.new", "", unlocked, false},
        {"state.bin." + running + ".0.new", whole, old, false},
        // Its process may be about to lock it; or it is another's that the process number hides.
        {"state.bin." + running + ".1.new", whole, unlocked, true},
        {"state.bin." + ended + ".3.new", whole, locked, true},
        // Its name fits, but it is another user's, whatever became of the process.
        {"state.bin." + ended + ".5.new", whole, anotherUsers, true},
        // Not a temporary that a save of this file makes.
        {"state.bin." + ended + ".4.new", "", link, true},
        {"other.bin." + ended + ".0.new", whole, unlocked, true},
        {"state.bin." + ended + ".new", whole, unlocked, true},
        {"state.bin." + ended + ".0.new.kept", whole, unlocked, true},
        {"state.bin.x.0.new", whole, unlocked, true},
    };
    // Only root gives a file to another user.
    const auto made = [](Kind kind) { return kind != anotherUsers || geteuid() == 0; };
    std::vector<int> locks;
    for (const auto& leftover : cases) {
        if (!made(leftover.kind)) continue;
        const fs::path file = directory / leftover.name;
        if (leftover.kind == link) {
            fs::create_symlink(path, file);
            continue;
        }
        std::ofstream(file, std::ios::binary) << leftover.bytes;
        if (leftover.kind == old) fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(5));
        if (leftover.kind == anotherUsers) {
            ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        }
        if (leftover.kind == locked) {
            locks.push_back(open(file.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(flock(locks.back(), LOCK_EX), 0);
        }
    }

    Load();
    Save();
    for (const int lock : locks) close(lock);
    std::vector<std::string> expected{"state.bin"};
    for (const auto& leftover : cases)
        if (leftover.left && made(leftover.kind)) expected.push_back(leftover.name);
    std::vector<std::string> entries = Entries();
    std::sort(expected.begin(), expected.end());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(Bytes(), whole);
}

// A process killed while it saved, stopped first at a moment when its temporary is there.
TEST_F(StateFile, ASaveRemovesTheTemporaryOfASaveKilledWhileItWrote) {
    StartAndRun();
    Save();
    const pid_t saver = fork();
    if (saver == 0) {
        try {
            for (;;) {
                Load();
                Save();
            }
        } catch (...) {
            _exit(1);
        }
    }
    const auto temporaryThere = [&] {
        const std::vector<std::string> names = Entries();
        return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".new"); });
    };
    bool killedWhileSaving = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!killedWhileSaving && std::chrono::steady_clock::now() < deadline) {
        if (!temporaryThere()) continue;
        kill(saver, SIGSTOP);
        waitpid(saver, nullptr, WUNTRACED);
        killedWhileSaving = temporaryThere();
        kill(saver, killedWhileSaving ? SIGKILL : SIGCONT);
    }
    kill(saver, SIGKILL);
    waitpid(saver, nullptr, 0);
    ASSERT_TRUE(killedWhileSaving);

    Load();
    Save();
    EXPECT_EQ(Entries(), std::vector<std::string>{"state.bin"});
    Load();
    EXPECT_TRUE(IsInitialized());
}

// What a save says, "saved" when it raised nothing, or nothing when it had not ended within the
// limit: a save that waits on a file is seen as such rather than holding the test.
std::optional<std::string> SaveWithin(std::chrono::seconds limit, const std::function<void()>& save) {
    int report[2];
    if (pipe(report) != 0) return std::nullopt;
    const pid_t saver = fork();
    if (saver == 0) {
        close(report[0]);
        std::string said = "saved";
        try {
            save();
        } catch (const KelError& error) {
            said = error.GetTitle() + ": " + error.GetDescription();
        }
        [[maybe_unused]] const ssize_t written = write(report[1], said.data(), said.size());
        _exit(0);
    }
    close(report[1]);
    pollfd ended{report[0], POLLIN, 0};
    std::optional<std::string> said;
    if (poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(limit).count())) == 1) {
        char text[4096];
        const ssize_t length = read(report[0], text, sizeof text);
        said = std::string(text, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    }
    close(report[0]);
    kill(saver, SIGKILL);
    waitpid(saver, nullptr, 0);
    return said;
}

// The processor that this test runs on, alone.
cpu_set_t ThisProcessor() {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    return one;
}

// In a child process: on the processor given, watches the folder and hands each new file of a
// save, as it appears, to take, once it has said on ready that it watches.
template <class Take>
[[noreturn]] void WatchForNewFiles(const fs::path& folder, const cpu_set_t& processor, int ready, Take take) {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (sched_setaffinity(0, sizeof processor, &processor) != 0 || watch < 0 ||
        inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0 || write(ready, "r", 1) != 1)
        _exit(1);
    alignas(inotify_event) char events[4096];
    for (ssize_t length; (length = read(watch, events, sizeof events)) > 0;) {
        for (const char* at = events; at < events + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->len != 0 && std::string_view(event->name).ends_with(".new")) take(folder / event->name);
        }
    }
    _exit(0);
}

// Waits for the watcher's word that it watches; false where it ended without one.
bool AwaitWatching(int (&ready)[2]) {
    close(ready[1]);
    char byte = 0;
    const bool watching = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return watching;
}

// What a save says that runs behind the watcher, on its processor at the lowest priority, so that
// the watcher, woken by the new file's creation, comes first.
std::optional<std::string> SaveBehind(const cpu_set_t& processor, const std::function<void()>& save) {
    return SaveWithin(std::chrono::seconds(10), [&] {
        const sched_param lowest{0};
        if (sched_setaffinity(0, sizeof processor, &processor) != 0 || sched_setscheduler(0, SCHED_IDLE, &lowest) != 0)
            return;
        save();
    });
}

// Another process of the same user takes the lock on a save's new file before the save does. The
// save runs on one processor beside it at the lowest priority, so that the other process, woken
// by the file's creation, comes first. The save gives up after a while, naming the file, leaves
// no new file behind, and the state file is as it was.
TEST_F(StateFile, ASaveThatAnotherProcessHoldsUpGivesUpNamingTheFile) {
    StartAndRun();
    Save();
    const std::string good = Bytes();
    Load();
    const cpu_set_t one = ThisProcessor();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        WatchForNewFiles(directory, one, ready[1], [](const fs::path& file) {
            const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (held >= 0 && flock(held, LOCK_EX | LOCK_NB) != 0) close(held);
        });
    }
    const ScopeExit stopHolder{[&] {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    }};
    ASSERT_TRUE(AwaitWatching(ready));

    std::optional<std::string> said = "saved";
    for (int save = 0; save < 5 && said == "saved"; ++save) {
        said = SaveBehind(one, [this] { Save(); });
        ASSERT_TRUE(said.has_value()) << "still saving";
    }
    EXPECT_TRUE(said->starts_with("State file not written: " + path + ": another process held its new file state.bin."))
        << *said;
    EXPECT_TRUE(said->ends_with(" locked for 2 s")) << *said;
    EXPECT_EQ(Entries(), std::vector<std::string>{"state.bin"});
    EXPECT_EQ(Bytes(), good);
}

// A FIFO would hold the save until something reads it, and a device or a directory is no place
// for the state: each is refused at once, naming it, and left as it was.
TEST_F(StateFile, ASaveRefusesWhatIsNotARegularFileAtOnce) {
    const std::string fifo = (directory / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string file;
        bool read;  // a reader holds the FIFO open
    } cases[] = {
        {"a FIFO without a reader", fifo, false},
        {"a FIFO with a reader", fifo, true},
        {"a device", "/dev/null", false},
        {"a directory", directory.string(), false},
    };
    StartAndRun();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int reader = c.read ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        path = c.file;
        const std::optional<std::string> said = SaveWithin(std::chrono::seconds(10), [this] { Save(); });
        char byte;
        const bool written = reader >= 0 && read(reader, &byte, 1) == 1;
        if (reader >= 0) close(reader);
        ASSERT_TRUE(said.has_value()) << "still saving";
        EXPECT_EQ(*said, "State file not written: " + c.file + ": not a regular file");
        EXPECT_FALSE(written) << "the state went into the FIFO";
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Whatever is put at names that a save might pick, the save picks another, and never writes
// through a link.
TEST_F(StateFile, LinksPlantedAtTheNamesOfTheNewFileNeitherStopTheSaveNorAreWrittenThrough) {
    const fs::path victim = directory / "victim";
    std::ofstream(victim) << "kept";
    const std::string process = std::to_string(getpid());
    for (int n = 0; n <= 100; ++n) fs::create_symlink(victim, path + "." + process + "." + std::to_string(n) + ".new");
    StartAndRun();
    Save();
    EXPECT_FALSE(IsInitialized());
    Load();
    ASSERT_TRUE(IsInitialized());
    EXPECT_NE(RestoredTest(), nullptr);
    std::ifstream kept(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

// A link to the state file is followed, so that it still leads there after the save; one that
// another user put in a folder that everyone may write to is replaced by the file, and what it
// leads to is left as it was.
TEST_F(StateFile, ASaveFollowsNoLinkThatAnotherUserPutInASharedFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives a link to another user";
    const fs::path shared = directory / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const fs::path victim = directory / "victim";
    constexpr uid_t kOther = 65534;
    const struct {
        const char* what;
        fs::path folder;
        uid_t owner;
        bool followed;
    } cases[] = {
        {"another user's link in a shared folder", shared, kOther, false},
        {"the saver's own link in a shared folder", shared, 0, true},
        {"another user's link in a folder of the saver's", directory, kOther, true},
    };
    StartAndRun();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(victim) << "kept";
        // A mode that no new file gets, which the file that replaces the victim keeps.
        constexpr fs::perms kOdd = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
        fs::permissions(victim, kOdd);
        const fs::path link = c.folder / "state.bin";
        fs::remove(link);
        fs::create_symlink(victim, link);
        ASSERT_EQ(lchown(link.c_str(), c.owner, c.owner), 0);
        path = link.string();
        Save();
        EXPECT_EQ(fs::is_symlink(link), c.followed);
        std::ifstream kept(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}) == "kept", !c.followed);
        EXPECT_EQ(fs::status(link).permissions() == kOdd, c.followed);
        Load();
        ASSERT_TRUE(IsInitialized());
        EXPECT_NE(RestoredTest(), nullptr);
    }
}

constexpr uid_t kAnotherUser = 65534;

// Runs the action in a process of another user; true when it succeeded.
bool AsAnotherUser(const std::function<bool()>& action) {
    const pid_t child = fork();
    if (child == 0) _exit(setgid(kAnotherUser) == 0 && setuid(kAnotherUser) == 0 && action() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts a process of another user that does its work until it is stopped.
pid_t StartAsAnotherUser(const std::function<void()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(kAnotherUser) != 0 || setuid(kAnotherUser) != 0) _exit(1);
        work();
        _exit(0);
    }
    return child;
}

// Once only: the number may be another process's after.
void Stop(pid_t& process) {
    if (process <= 0) return;
    kill(process, SIGKILL);
    waitpid(process, nullptr, 0);
    process = -1;
}

// What a pipe holds once every writer has closed it.
std::string Drained(int reader) {
    std::string bytes;
    char piece[4096];
    for (ssize_t length; (length = read(reader, piece, sizeof piece)) > 0;)
        bytes.append(piece, static_cast<std::size_t>(length));
    return bytes;
}

// The state file in a folder that everyone may write to and only an entry's owner may clear, as
// /tmp; another user may put there what they like.
class SharedFolder : public StateFile {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "only root can start another user's process";
        fs::permissions(directory, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        path = (shared / "state.bin").string();
    }

    const fs::path shared = directory / "shared";
};

// Another user makes and removes a link at the name of a state file that is not there yet, over
// and over, to have root's first save replace a file of their choosing: no save does, not even
// one during which the link appears.
TEST_F(SharedFolder, AFirstSaveIsNeverSteeredByALinkThatAnotherUserMakesAtItsName) {
    const fs::path victim = directory / "victim";
    const auto victimKept = [&] {
        std::ifstream kept(victim);
        return std::string(std::istreambuf_iterator<char>(kept), {}) == "kept";
    };
    std::ofstream(victim) << "kept";
    pid_t planter = StartAsAnotherUser([&] {
        for (;;) {
            if (symlink(victim.c_str(), path.c_str()) == 0) unlink(path.c_str());
        }
    });
    const ScopeExit stopPlanter{[&] { Stop(planter); }};
    int replaced = 0;
    for (int save = 0; save < 300; ++save) {
        fs::remove(path);
        Initialize("<initialize/>");
        Save();
        if (!victimKept()) {
            ++replaced;
            std::ofstream(victim) << "kept";
        }
    }
    EXPECT_EQ(replaced, 0) << "saves of 300 that replaced the victim";
}

// Another user watches the folder and opens each new file of a save as it appears, to read the
// state that the operator keeps to themselves and to hold the save up with a lock; each save runs
// on their processor at the lowest priority, so that they come first. The new file is its owner's
// alone until it is whole, so they open none, and every save ends.
TEST_F(SharedFolder, NoOtherUserOpensTheNewFileOfASaveAndSoNoneHoldsItUp) {
    StartAndRun();
    Save();
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    Load();
    const cpu_set_t one = ThisProcessor();
    int ready[2], opened[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(opened), 0);
    pid_t watcher = StartAsAnotherUser([&] {
        WatchForNewFiles(shared, one, ready[1], [&](const fs::path& file) {
            // Kept open and locked for as long as this process lives.
            const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (held >= 0 && (write(opened[1], "o", 1) != 1 || flock(held, LOCK_EX) != 0)) _exit(1);
        });
    });
    const ScopeExit stopWatcher{[&] { Stop(watcher); }};
    ASSERT_TRUE(AwaitWatching(ready));

    for (int save = 0; save < 20; ++save) {
        SCOPED_TRACE(save);
        const std::optional<std::string> said = SaveBehind(one, [this] { Save(); });
        ASSERT_TRUE(said.has_value()) << "still saving";
        EXPECT_EQ(*said, "saved");
    }
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    Stop(watcher);
    close(opened[1]);
    EXPECT_EQ(Drained(opened[0]).size(), 0u) << "new files that another user opened";
    close(opened[0]);
}

// The state file gets the mode that the process's mask gives a new file, though its new file is
// made its owner's alone.
TEST_F(StateFile, AFirstSaveGivesTheStateFileTheModeOfANewFile) {
    const mode_t mask = umask(027);
    StartAndRun();
    Save();
    umask(mask);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
}

// A link at the state file's name leads the load to the file, but not one that another user put
// in a shared folder: it would have root read any file of root's as a state file, and show its
// bytes in the error.
TEST_F(SharedFolder, ALoadRefusesALinkThatAnotherUserPutThereNamingIt) {
    const std::string link = path;
    path = (directory / "root.bin").string();
    StartAndRun();
    Save();
    const std::string roots = path;
    path = link;
    const struct {
        const char* what;
        bool another;
    } cases[] = {{"another user's link", true}, {"this user's link", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Uninitialize(nullptr);
        fs::remove(link);
        if (c.another)
            ASSERT_TRUE(AsAnotherUser([&] { return symlink(roots.c_str(), link.c_str()) == 0; }));
        else
            fs::create_symlink(roots, link);
        if (!c.another) {
            Load();
            EXPECT_NE(RestoredTest(), nullptr);
            continue;
        }
        try {
            Load();
            ADD_FAILURE() << "loaded";
        } catch (const KelError& error) {
            EXPECT_EQ(error.GetDescription(), link + ": another user's symbolic link in a shared folder");
        }
        EXPECT_FALSE(IsInitialized());
    }
}

}  // namespace
