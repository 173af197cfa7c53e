#include "host/machine/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

// Sysfs attributes are one page at most.
constexpr size_t kAttributeBytes = 4096;

}  // namespace

FileDescriptor::FileDescriptor(const std::string& path, int flags) : mFd(open(path.c_str(), flags | O_CLOEXEC)) {}

FileDescriptor::~FileDescriptor() {
    if (mFd >= 0) close(mFd);
}

bool FileDescriptor::ReadAt(void* buffer, size_t size, uint64_t offset) const {
    if (mFd < 0) return false;
    ssize_t done;
    do {
        done = pread(mFd, buffer, size, static_cast<off_t>(offset));
    } while (done < 0 && errno == EINTR);
    return done == static_cast<ssize_t>(size);
}

bool FileDescriptor::WriteAt(const void* buffer, size_t size, uint64_t offset) const {
    if (mFd < 0) return false;
    ssize_t done;
    do {
        done = pwrite(mFd, buffer, size, static_cast<off_t>(offset));
    } while (done < 0 && errno == EINTR);
    return done == static_cast<ssize_t>(size);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes) {
    const FileDescriptor file(path, O_RDONLY);
    if (!file.IsOpen()) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (;;) {
        const ssize_t done = read(file.Get(), chunk, sizeof chunk);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return std::nullopt;
        if (done == 0) return bytes;
        if (bytes.size() + static_cast<size_t>(done) > maxBytes) return std::nullopt;
        bytes.insert(bytes.end(), chunk, chunk + done);
    }
}

std::optional<std::string> ReadFirstLine(const std::string& path) {
    const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, kAttributeBytes);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    return text.substr(0, text.find('\n'));
}

bool IsNumberedEntry(const std::string& name, std::string_view prefix) {
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

}  // namespace host
