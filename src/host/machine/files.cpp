#include "host/machine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

// Sysfs attributes are one page at most.
constexpr size_t kAttributeBytes = 4096;

WholeFile Refused(std::string problem) {
    return WholeFile{std::nullopt, std::move(problem)};
}

/// "64 MiB", "4 KiB", "256 bytes".
std::string SizeText(size_t bytes) {
    constexpr size_t kKiB = 1024, kMiB = kKiB * kKiB;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

/// Why fd, opened with O_NONBLOCK so that a FIFO without a writer did not hold the open, is
/// refused; nothing for a regular file, which is then read as any other.
std::optional<std::string> RefuseAllButRegular(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return std::strerror(errno);
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::strerror(errno);
    return std::nullopt;
}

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

WholeFile ReadRegularFile(const std::string& path, size_t maxBytes) {
    const FileDescriptor file(path, O_RDONLY | O_NONBLOCK);
    if (!file.IsOpen()) return Refused(errno == ENOENT ? "no such file" : std::strerror(errno));
    if (std::optional<std::string> problem = RefuseAllButRegular(file.Get())) return Refused(std::move(*problem));
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (;;) {
        const ssize_t done = read(file.Get(), chunk, sizeof chunk);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return Refused(std::strerror(errno));
        if (done == 0) return WholeFile{std::move(bytes), ""};
        if (bytes.size() + static_cast<size_t>(done) > maxBytes) return Refused("larger than " + SizeText(maxBytes));
        bytes.insert(bytes.end(), chunk, chunk + done);
    }
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes) {
    return ReadRegularFile(path, maxBytes).bytes;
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
