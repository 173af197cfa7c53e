// Advisory whole-file locks between processes.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "framework/thread.h"

namespace {

constexpr std::chrono::milliseconds kLockRetry{10};

// The file's size, the length that lockf then counts from the current position; -1 when the
// descriptor cannot seek. A lock taken at the start of a new, empty file has length 0 and so
// reaches to any future end: it covers everything written to the file afterwards.
off_t LockLength(int fd) {
    const off_t position = lseek(fd, 0, SEEK_CUR);
    if (position == -1) return -1;
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size == -1 || lseek(fd, position, SEEK_SET) == -1) return -1;
    return size;
}

}  // namespace

int LockWithinPatience(const std::function<int()>& tryLock) {
    const auto deadline = std::chrono::steady_clock::now() + kFileLockPatience;
    for (;;) {
        if (tryLock() == 0) return 0;
        const int error = errno;
        const bool held = error == EACCES || error == EAGAIN || error == EINTR;
        if (!held || std::chrono::steady_clock::now() >= deadline) {
            errno = error;
            return -1;
        }
        std::this_thread::sleep_for(kLockRetry);
    }
}

int lockfile(int fd) {
    return LockWithinPatience([fd] { return lockf(fd, F_TLOCK, LockLength(fd)); });
}

int unlockfile(int fd) {
    return lockf(fd, F_ULOCK, LockLength(fd));
}
