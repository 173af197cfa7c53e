// What tells one state of a file from the next without reading it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

/// A file's identity and the times of its last change: a write, a file renamed over it or a
/// link turned elsewhere gives another version.
struct FileVersion {
    dev_t device;
    ino_t inode;
    off_t size;
    int64_t modifiedSeconds, modifiedNanoseconds;
    int64_t changedSeconds, changedNanoseconds;

    bool operator==(const FileVersion&) const = default;
};

/// The version of the file that the path leads to; none when there is no such file.
std::optional<FileVersion> VersionOf(const std::string& path);

/// Files as they were when they were read.
using FileVersions = std::vector<std::pair<std::string, std::optional<FileVersion>>>;

/// True when every file is as it was.
bool Unchanged(const FileVersions& files);

}  // namespace host
