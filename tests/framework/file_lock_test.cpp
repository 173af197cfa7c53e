// Starts a second process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/thread.h"

namespace {

class ScratchFile {
public:
    ScratchFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quenlar-lock-XXXXXX").string();
        const int descriptor = mkstemp(pattern.data());
        if (descriptor >= 0) close(descriptor);
        path = pattern;
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile() { unlink(path.c_str()); }

    std::string path;
};

// What the second process found, one bit each; 0 when all was as it should be.
enum Finding { freeAtStart = 1, freeBeyondTheEnd = 2, notLockedAfterClose = 4, stuck = 8 };

// The second process: the first one's lock covers the file from its start to past what was
// written, and is gone once the first one closes the file.
[[noreturn]] void CheckFromAnotherProcess(const std::string& path, int report, int closed) {
    alarm(10);
    int findings = 0;
    const int own = open(path.c_str(), O_RDWR);
    if (lockf(own, F_TEST, 0) == 0) findings |= freeAtStart;
    if (lseek(own, 100, SEEK_SET) != 100 || lockf(own, F_TEST, 1) == 0) findings |= freeBeyondTheEnd;
    lseek(own, 0, SEEK_SET);
    char byte = 'r';
    if (write(report, &byte, 1) != 1 || read(closed, &byte, 1) != 1) findings |= stuck;
    if (lockfile(own) != 0) findings |= notLockedAfterClose;
    _exit(findings);
}

TEST(FileLock, HoldsTheWholeFileAgainstAnotherProcessUntilClosed) {
    const ScratchFile file;
    const int fd = open(file.path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lockfile(fd), 0);
    ASSERT_EQ(write(fd, "0123456789", 10), 10);

    int report[2];
    int closed[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(closed), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) CheckFromAnotherProcess(file.path, report[1], closed[0]);

    char byte;
    ASSERT_EQ(read(report[0], &byte, 1), 1);
    close(fd);
    ASSERT_EQ(write(closed[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the second process was stopped by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "findings (1 free at start, 2 free beyond the end, 4 not lockable after "
                                         "close, 8 stuck)";
    for (int end : {report[0], report[1], closed[0], closed[1]}) close(end);
}

TEST(FileLock, BadDescriptorIsRefused) {
    EXPECT_EQ(lockfile(-1), -1);
    EXPECT_EQ(unlockfile(-1), -1);
}

}  // namespace
