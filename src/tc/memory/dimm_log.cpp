#include "memory/dimm_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "framework/thread.h"
#include "host/files.h"
#include "host/text.h"

namespace {

constexpr mode_t kLogMode = 0600;

}  // namespace

DimmLog::DimmLog(const char* path, Sharing sharing) {
    // Emptied below only once it is locked, so it is opened without O_TRUNC.
    host::NamedFile log = host::OpenNamedFile(path, O_WRONLY | O_CREAT, kLogMode);
    if (!log) {
        dbgprintf("%s not written: %s\n", path, log.problem.c_str());
        return;
    }
    mFd = log.file.Release();
    if (sharing == Sharing::exclusive) {
        // Waits while another process holds the log.
        if (lockfile(mFd) != 0) {
            Close();
            return;
        }
        mLocked = true;
    }
    if (ftruncate(mFd, 0) != 0) {
        Close();
        return;
    }
    // Locked again now that it is empty, the log is held from its start to any end it grows to.
    if (mLocked) lockfile(mFd);
}

DimmLog::~DimmLog() {
    Close();
}

void DimmLog::Write(const std::string& text) {
    if (mFd < 0) return;
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(mFd, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // the log loses the line; the collection goes on
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

void DimmLog::Close() {
    if (mFd < 0) return;
    if (mLocked && lseek(mFd, 0, SEEK_SET) == 0) unlockfile(mFd);  // closing releases whatever remains
    close(mFd);
    mFd = -1;
    mLocked = false;
}
