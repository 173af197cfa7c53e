#include "host/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "host/persist.h"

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

}  // namespace
