#include "host/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "host/persist.h"
#include "support/swapped_link.h"

namespace {

namespace fs = std::filesystem;

class NamedFile : public testing::Test {
protected:
    NamedFile() {
        char pattern[] = "/tmp/named-file-XXXXXX";
        directory = mkdtemp(pattern);
    }
    ~NamedFile() override { fs::remove_all(directory); }

    fs::path Write(const std::string& name, const std::string& text) const {
        std::ofstream(directory / name, std::ios::binary) << text;
        return directory / name;
    }
    static std::string Text(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    fs::path directory;
};

// The bytes this process has read through read(2) and its like, whatever the file system.
uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    for (std::string name; io >> name;) {
        uint64_t value = 0;
        io >> value;
        if (name == "rchar:") return value;
    }
    return 0;
}

// Each is refused at once: a FIFO without its other end, a device and a directory, and for
// writing a link, which is left as it was together with the file it leads to.
TEST_F(NamedFile, OpensOnlyARegularFileAndWritesNoneThroughALink) {
    const fs::path file = Write("file", "kept");
    const fs::path fifo = directory / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = directory / "link";
    fs::create_symlink(file, link);
    const struct {
        fs::path path;
        int flags;
        const char* problem;  // empty where it opens
    } cases[] = {
        {file, O_RDONLY, ""},
        {link, O_RDONLY, ""},
        {directory / "missing", O_RDONLY, "no such file"},
        {fifo, O_RDONLY, "not a regular file"},
        {fifo, O_WRONLY | O_CREAT | O_TRUNC, "not a regular file"},
        {"/dev/zero", O_RDONLY, "not a regular file"},
        {"/dev/null", O_WRONLY | O_APPEND, "not a regular file"},
        {directory, O_RDONLY, "not a regular file"},
        {directory, O_WRONLY | O_CREAT, "not a regular file"},
        {link, O_WRONLY | O_CREAT | O_TRUNC, "a symbolic link"},
        {link, O_WRONLY | O_APPEND, "a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string() + " " + std::to_string(c.flags));
        const host::NamedFile named = host::OpenNamedFile(c.path, c.flags);
        EXPECT_EQ(named.problem, c.problem);
        EXPECT_EQ(static_cast<bool>(named), std::string(c.problem).empty());
    }
    EXPECT_EQ(Text(file), "kept");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Opening some devices acts on the hardware, so what is no regular file is not even opened. A
// FIFO shows it: a writer waiting in its open goes on once a reader opens the other end.
TEST_F(NamedFile, WhatIsNoRegularFileIsNotEvenOpened) {
    const fs::path fifo = directory / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        _exit(0);
    }
    // Once the writer waits in its open (openat, system call 257 on x86-64).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Text("/proc/" + std::to_string(writer) + "/syscall").starts_with("257 ") &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const host::NamedFile named = host::OpenNamedFile(fifo, O_RDONLY);
    EXPECT_EQ(named.problem, "not a regular file");
    // It is there, for its reader to refuse by name.
    EXPECT_TRUE(FileExists(fifo));
    // Given time enough to go on, were it let through.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(waitpid(writer, nullptr, WNOHANG), 0) << "the FIFO was opened";
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
}

TEST_F(NamedFile, MakesAFileOnlyWhereNoneIsWithTheModeGiven) {
    const fs::path path = directory / "made";
    {
        const host::NamedFile made = host::OpenNamedFile(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_TRUE(made) << made.problem;
        EXPECT_EQ(made.file.Write("first line\n"), std::nullopt);
    }
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const host::NamedFile again = host::OpenNamedFile(path, O_WRONLY | O_CREAT | O_EXCL);
    EXPECT_FALSE(again);
    EXPECT_EQ(again.error, EEXIST);
    const host::WholeFile read = host::ReadRegularFile(path, 64);
    ASSERT_TRUE(read.bytes) << read.problem;
    EXPECT_EQ(std::string(read.bytes->begin(), read.bytes->end()), "first line\n");
}

TEST_F(NamedFile, AFileLargerThanItsBoundIsRefusedBeforeItIsRead) {
    const struct {
        off_t size;
        size_t bound;
        bool read;
    } cases[] = {
        {4096, 4096, true},
        {4097, 4096, false},
        {0, 4096, true},
        {off_t{100} << 30, size_t{64} << 20, false},  // sparse: it takes no room
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const fs::path path = directory / "file";
        fs::remove(path);
        std::ofstream{path};
        ASSERT_EQ(truncate(path.c_str(), c.size), 0);
        const uint64_t before = BytesReadSoFar();
        const host::WholeFile file = host::ReadRegularFile(path, c.bound);
        const uint64_t read = BytesReadSoFar() - before;
        ASSERT_EQ(file.bytes.has_value(), c.read) << file.problem;
        if (c.read) {
            EXPECT_EQ(file.bytes->size(), static_cast<size_t>(c.size));
        } else {
            EXPECT_EQ(file.problem, "larger than " + host::SizeText(c.bound));
            // Nothing of the file itself; the count also holds what this test read of /proc.
            EXPECT_LT(read, 4096u);
        }
    }
}

// A name that another process swaps, between its looks and its opens, from a link to a list to a
// link to a FIFO and back. Each open of the FIFO that reaches it lets a writer waiting at its
// other end go on, and so is counted: none may, for what is no regular file is never opened.
TEST_F(NamedFile, ANameSwappedToAFifoAsItIsOpenedNeverOpensTheFifo) {
    const fs::path name = directory / "MemorySpareParts.xml";
    swapped_link::SwappedLink swapped(name, Write("list", "<list/>"));
    int listsRead = 0, refused = 0;
    for (int open = 0; open < 3000; ++open) {
        const host::WholeFile read = host::ReadRegularFile(name, 64);
        if (read.bytes) {
            EXPECT_EQ(std::string(read.bytes->begin(), read.bytes->end()), "<list/>");
            ++listsRead;
        } else if (read.problem == "not a regular file") {
            ++refused;
        } else {
            ADD_FAILURE() << read.problem;
        }
        FileExists(name);
    }
    EXPECT_EQ(swapped.FifoOpens(), 0u);
    // Both sides of the swap were met.
    EXPECT_GT(listsRead, 0);
    EXPECT_GT(refused, 0);
}

// The rule of a shared folder, sticky and open to every user's writing, as /tmp: another user's
// link there is not followed, nor their file written; this user's are, and the folder's owner's,
// and in a folder that not everyone may write to, anyone's.
TEST_F(NamedFile, AnotherUsersLinkOrFileInASharedFolderIsNeitherFollowedNorWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives an entry to another user";
    constexpr uid_t kOther = 65534;
    const fs::path victim = Write("victim", "kept");
    const fs::path shared = directory / "shared";
    const fs::path others = directory / "others";  // shared, and another user's
    const fs::path open = directory / "open";      // everyone may write to it, but it is not sticky
    for (const auto& [folder, mode, owner] :
         {std::tuple{shared, 01777, uid_t{0}}, std::tuple{others, 01777, kOther}, std::tuple{open, 0777, uid_t{0}}}) {
        fs::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), static_cast<mode_t>(mode)), 0);
        ASSERT_EQ(chown(folder.c_str(), owner, owner), 0);
    }
    const char* const kPlantedLink = "another user's symbolic link in a shared folder";
    const char* const kPlantedFile = "another user's file in a shared folder";
    const struct {
        fs::path folder;
        uid_t owner;
        bool link;
        int flags;
        const char* problem;  // empty where it opens
    } cases[] = {
        {shared, kOther, true, O_RDONLY, kPlantedLink},
        {shared, 0, true, O_RDONLY, ""},
        {others, kOther, true, O_RDONLY, ""},
        {open, kOther, true, O_RDONLY, ""},
        {shared, kOther, false, O_WRONLY | O_APPEND, kPlantedFile},
        {shared, kOther, false, O_WRONLY | O_CREAT | O_TRUNC, kPlantedFile},
        {shared, kOther, false, O_RDONLY, ""},
        {shared, 0, false, O_WRONLY | O_APPEND, ""},
        {others, kOther, false, O_WRONLY | O_APPEND, ""},
        {open, kOther, false, O_WRONLY | O_APPEND, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.filename().string() + (c.link ? " link " : " file ") + std::to_string(c.owner) + " " +
                     std::to_string(c.flags));
        const fs::path entry = c.folder / "entry";
        fs::remove(entry);
        if (c.link)
            fs::create_symlink(victim, entry);
        else
            std::ofstream(entry) << "kept";
        ASSERT_EQ(lchown(entry.c_str(), c.owner, c.owner), 0);
        const host::NamedFile named = host::OpenNamedFile(entry, c.flags);
        EXPECT_EQ(named.problem, c.problem);
        EXPECT_EQ(static_cast<bool>(named), std::string(c.problem).empty());
        EXPECT_EQ(Text(c.link ? victim : entry), "kept");
    }
}

// Where the kernel lets anyone give another user's file a second name, a name in a shared folder
// may lead to a file of this user's that they never put there.
TEST_F(NamedFile, AFileWithAnotherNameInASharedFolderIsNotWritten) {
    const fs::path victim = Write("victim", "kept");
    const struct {
        const char* folder;
        mode_t mode;
        const char* problem;  // empty where it opens
    } cases[] = {
        {"shared", 01777, "another user's file in a shared folder"},
        {"open", 0777, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path folder = directory / c.folder;
        fs::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        const fs::path entry = folder / "dimmConfig.log";
        fs::create_hard_link(victim, entry);
        const host::NamedFile named = host::OpenNamedFile(entry, O_WRONLY | O_TRUNC);
        EXPECT_EQ(named.problem, c.problem);
        EXPECT_EQ(Text(victim), std::string(c.problem).empty() ? "" : "kept");
        std::ofstream(victim) << "kept";
    }
}

// The path of the file that a descriptor refers to, as the kernel gives it.
std::string Reached(int fd) {
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return error ? "unreadable" : path.string();
}

// Where a place leads, or why it leads nowhere, in the words that the kernel's open has below.
std::string PlaceReached(const host::FilePlace& place) {
    if (!place) return std::strerror(place.error);
    if (!place.entry.IsOpen()) return std::strerror(ENOENT);
    return Reached(place.entry.Get());
}

std::string KernelReached(int base, const std::string& path) {
    const host::FileDescriptor opened(openat(base, path.c_str(), O_PATH | O_CLOEXEC));
    return opened.IsOpen() ? Reached(opened.Get()) : std::strerror(errno);
}

// The folders on the way are found a name at a time, and each link among them followed by its
// text: a relative one from the folder that holds it, an absolute one from "/", and ".." after a
// link is the folder that holds the one that it led to. Each path is taken both from a folder and
// whole, and leads where the kernel's open leads, or fails as it fails.
TEST_F(NamedFile, FindsTheFoldersOnTheWayAsTheKernelDoes) {
    fs::create_directories(directory / "a/b");
    Write("a/b/file", "kept");
    fs::create_symlink("a/b", directory / "rel");
    fs::create_symlink(directory / "a", directory / "abs");
    fs::create_symlink("../a/b", directory / "a/up");
    fs::create_symlink("../../rel/..", directory / "a/b/chain");
    fs::create_symlink("file", directory / "a/b/filelink");
    fs::create_symlink("loop", directory / "loop");
    fs::create_symlink("nowhere", directory / "dangling");
    // l1 reaches a through 40 links, the most that one path may follow; l0 through 41.
    fs::create_symlink("a", directory / "l40");
    for (int n = 39; n >= 0; --n)
        fs::create_symlink("l" + std::to_string(n + 1), directory / ("l" + std::to_string(n)));
    const struct {
        const char* path;
        bool found;
    } cases[] = {
        {"a/b/file", true},
        {"rel/file", true},
        {"abs/b/file", true},
        {"rel/../b/file", true},  // as the words go, it would be b/file, which is not there
        {"a/up/file", true},
        {"a/b/chain/b/file", true},
        {"a/b/../../rel/file", true},
        {"rel/.//../b/./file", true},
        {"rel/filelink", true},
        {"rel/", true},
        {"l1/b/file", true},
        {"l0/b/file", false},
        {"l1/b/filelink", false},  // the last name's link is the 41st
        {"loop/file", false},
        {"dangling/file", false},
        {"missing/file", false},
        {"a/b/file/file", false},
        {"a/b/filelink/file", false},
    };
    const host::FileDescriptor base(directory, O_PATH | O_DIRECTORY);
    ASSERT_TRUE(base.IsOpen());
    for (const auto& c : cases) {
        for (const auto& [from, path] :
             {std::pair{base.Get(), std::string(c.path)}, std::pair{AT_FDCWD, "/.." + (directory / c.path).string()}}) {
            SCOPED_TRACE(path);
            const std::string kernel = KernelReached(from, path);
            EXPECT_EQ(PlaceReached(host::FindFilePlace(from, path, true)), kernel);
            EXPECT_EQ(kernel.starts_with('/'), c.found) << kernel;
        }
    }
}

// Another user's link to a folder, planted in a shared folder, is not followed on the way to a
// file, whether the file is to be read or written and wherever in the path, or in a link's text,
// the link stands; this user's link there is, and so is the other user's in a folder that is not
// shared.
TEST_F(NamedFile, AFolderLinkThatAnotherUserPlantedInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives a link to another user";
    constexpr uid_t kOther = 65534;
    const fs::path roots = directory / "roots";
    fs::create_directory(roots);
    const fs::path victim = Write("roots/file", "kept");
    const fs::path shared = directory / "shared";
    const fs::path open = directory / "open";  // everyone may write to it, but it is not sticky
    for (const auto& [folder, mode] : {std::pair{shared, 01777}, std::pair{open, 0777}}) {
        fs::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), static_cast<mode_t>(mode)), 0);
    }
    fs::create_symlink(shared / "dir", directory / "mine");
    fs::create_symlink(shared / "dir/file", directory / "tofile");
    const char* const kPlantedLink = "another user's symbolic link in a shared folder";
    const struct {
        fs::path folder;
        uid_t owner;
        std::string path;  // in the test's folder
        int flags;
        bool followed;
    } cases[] = {
        {shared, kOther, "shared/dir/file", O_RDONLY, false},
        {shared, kOther, "shared/dir/file", O_WRONLY | O_CREAT | O_APPEND, false},
        {shared, kOther, "shared/dir/new", O_WRONLY | O_CREAT | O_EXCL, false},
        {shared, kOther, "shared/dir/../roots/file", O_RDONLY, false},
        {shared, kOther, "mine/file", O_RDONLY, false},
        {shared, kOther, "tofile", O_RDONLY, false},
        {shared, 0, "shared/dir/file", O_RDONLY, true},
        {shared, 0, "mine/file", O_WRONLY | O_APPEND, true},
        {open, kOther, "open/dir/file", O_RDONLY, true},
        {open, kOther, "open/dir/file", O_WRONLY | O_APPEND, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.owner) + " " + std::to_string(c.flags));
        const fs::path link = c.folder / "dir";
        fs::remove(link);
        fs::create_symlink(roots, link);
        ASSERT_EQ(lchown(link.c_str(), c.owner, c.owner), 0);
        const host::NamedFile named = host::OpenNamedFile(directory / c.path, c.flags);
        EXPECT_EQ(named.problem, c.followed ? "" : kPlantedLink);
        EXPECT_EQ(static_cast<bool>(named), c.followed);
        EXPECT_EQ(Text(victim), "kept");
        EXPECT_FALSE(fs::exists(roots / "new"));
    }
}

}  // namespace
