#include "memory/dimm_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "framework/thread.h"
#include "host/files.h"

namespace {

constexpr mode_t kLogMode = 0600;

}  // namespace

DimmLog::DimmLog(const char* path, Sharing sharing) {
    // Emptied below only once it is locked, so it is opened without O_TRUNC.
    host::NamedFile log = host::OpenForWriting(path, O_WRONLY | O_CREAT, kLogMode);
    if (!log) return;
    mFile = std::move(log.file);
    if (sharing == Sharing::exclusive) {
        // Waits a while for another process that holds the log; the identification goes on
        // without it rather than wait for a process that may never let it go.
        if (lockfile(mFile.Get()) != 0) {
            const int error = errno;
            host::DebugNotWritten(
                path, error == EACCES || error == EAGAIN ? "locked by another process" : std::strerror(error));
            Close();
            return;
        }
        mLocked = true;
    }
    if (ftruncate(mFile.Get(), 0) != 0) {
        host::DebugNotWritten(path, std::strerror(errno));
        Close();
        return;
    }
    // Locked again now that it is empty, the log is held from its start to any end it grows to.
    if (mLocked) lockfile(mFile.Get());
}

DimmLog::~DimmLog() {
    Close();
}

void DimmLog::Write(const std::string& text) {
    // A line that cannot be written is lost to the log; the collection goes on.
    if (mFile.IsOpen()) mFile.Write(text);
}

void DimmLog::Close() {
    if (!mFile.IsOpen()) return;
    if (mLocked && lseek(mFile.Get(), 0, SEEK_SET) == 0) unlockfile(mFile.Get());  // closing releases whatever remains
    mFile = host::FileDescriptor();
    mLocked = false;
}
