// Advisory whole-file locks between processes.

#include <unistd.h>

#include "framework/thread.h"

namespace {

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

int lockfile(int fd) {
    return lockf(fd, F_LOCK, LockLength(fd));
}

int unlockfile(int fd) {
    return lockf(fd, F_ULOCK, LockLength(fd));
}
