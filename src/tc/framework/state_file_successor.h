// The next content of a state file, written beside it and put in its place only once it is whole.
#pragma once

#include <filesystem>
#include <string>

class Persistent;

/// A file of its own beside the state file, for one save alone: the save's process number and a
/// number drawn at random follow the state file's name, as in state.bin.4711.9270386411.new. The save holds it
/// locked while it exists, so that no other save takes it for what an interrupted save left.
class Successor {
public:
    /// Removes what interrupted saves of the same state file left, then creates the new file with
    /// the state file's permissions. Raises a KelError that names the state file.
    explicit Successor(const std::filesystem::path& target);
    Successor(const Successor&) = delete;
    Successor& operator=(const Successor&) = delete;
    /// Removes the new file unless it has taken the state file's place.
    ~Successor();

    /// Writes the object into the new file, flushes it to the disk, puts it in the state file's
    /// place and flushes the directory, so that a power cut leaves the old file or the new one.
    void Write(const Persistent& root);

private:
    std::filesystem::path mTarget;
    std::string mPath;
    int mDescriptor = -1;
};
