// A DIMM log of the working directory, written afresh by each SPD collection.
#pragma once

#include <string>

#include "host/files.h"

class DimmLog {
public:
    /// An exclusive log is locked before it is emptied, so that the emptying never happens under
    /// the hands of another process still writing it; the lock is held until the log is closed.
    enum class Sharing { exclusive, unlocked };

    /// Creates the file (mode 0600) or empties it. A log that cannot be opened (among the
    /// reasons: no regular file, a symbolic link, another user's file in a shared folder) or that
    /// another process keeps locked is left as it was and takes no text; the debug output says
    /// why.
    DimmLog(const char* path, Sharing sharing);
    DimmLog(const DimmLog&) = delete;
    DimmLog& operator=(const DimmLog&) = delete;
    ~DimmLog();

    bool IsOpen() const { return mFile.IsOpen(); }
    void Write(const std::string& text);

private:
    void Close();

    host::FileDescriptor mFile;
    bool mLocked = false;
};
