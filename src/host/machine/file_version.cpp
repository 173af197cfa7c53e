/*
 * Takes a file's identity, size and times from stat, and compares them later with a fresh stat.
 */
#include "host/machine/file_version.h"

#include <sys/stat.h>

#include <algorithm>

namespace host {

std::optional<FileVersion> VersionOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileVersion{status.st_dev,          status.st_ino,         status.st_size,        status.st_mtim.tv_sec,
                       status.st_mtim.tv_nsec, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
}

bool Unchanged(const FileVersions& files) {
    // Two empty versions are equal, so a file still missing counts as unchanged, as does an empty
    // list.
    return std::all_of(files.begin(), files.end(),
                       [](const auto& file) { return VersionOf(file.first) == file.second; });
}

}  // namespace host
