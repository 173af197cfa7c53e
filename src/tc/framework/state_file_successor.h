// The next content of a state file, written beside it and put in its place only once it is whole.
#pragma once

#include <sys/types.h>

#include <string>

#include "host/errors.h"
#include "host/files.h"

class Persistent;

/// The error of a save of the state file, shown by its name, that failed for the reason.
KelError StateFileNotWritten(const std::string& shown, const std::string& reason);

/// A file of its own beside the state file, for one save alone: the save's process number and a
/// number drawn at random follow the state file's name, as in state.bin.4711.9270386411.new. It is
/// its owner's alone until it is whole, and the save holds it locked while it exists, so that no
/// other save takes it for what an interrupted save left.
class Successor {
public:
    /// Removes what interrupted saves of the same state file left, then creates the new file in
    /// the place that the state file's name was found to lead to. The file that takes the state
    /// file's place gets the mode given. Raises a KelError that names the state file as shown.
    Successor(host::FilePlace target, mode_t mode, std::string shown);
    Successor(const Successor&) = delete;
    Successor& operator=(const Successor&) = delete;
    /// Removes the new file unless it has taken the state file's place.
    ~Successor();

    /// Writes the object into the new file, flushes it to the disk, puts it in the state file's
    /// place and flushes the folder, so that a power cut leaves the old file or the new one.
    void Write(const Persistent& root);

private:
    host::FilePlace mTarget;
    mode_t mMode;
    std::string mShown;
    std::string mName;
    host::FileDescriptor mFile;
};
