#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

constexpr size_t kReadPieceBytes = 64 * 1024;

constexpr const char* kNotRegular = "not a regular file";

WholeFile Refused(std::string problem, int error = 0) {
    return WholeFile{std::nullopt, std::move(problem), error};
}

WholeFile Failed(int error) {
    return Refused(std::strerror(error), error);
}

std::string OpenProblem(int error, bool writes) {
    switch (error) {
        case ENOENT:
            // Where a file is made, it is the folder that is missing.
            return writes ? std::strerror(error) : "no such file";
        case ELOOP:
            // O_NOFOLLOW's answer for a link as the last part of the path.
            return writes ? "a symbolic link" : std::strerror(error);
        case ENXIO:   // a FIFO opened for writing without a reader, or a socket
        case EISDIR:  // a directory opened for writing
            return kNotRegular;
        default:
            return std::strerror(error);
    }
}

/// Why fd, opened with O_NONBLOCK so that a FIFO without a writer did not hold the open, is
/// refused; nothing for a regular file, which then blocks as any other does.
std::optional<std::string> RefuseAllButRegular(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return std::strerror(errno);
    if (!S_ISREG(status.st_mode)) return kNotRegular;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::strerror(errno);
    return std::nullopt;
}

}  // namespace

std::string SizeText(size_t bytes) {
    constexpr size_t kKiB = 1024, kMiB = kKiB * kKiB;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

FileDescriptor::FileDescriptor(const std::string& path, int flags) : mFd(open(path.c_str(), flags | O_CLOEXEC)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (mFd >= 0) close(mFd);
        mFd = other.Release();
    }
    return *this;
}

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

std::optional<std::string> FileDescriptor::Write(std::string_view text) const {
    if (mFd < 0) return std::strerror(EBADF);
    while (!text.empty()) {
        const ssize_t done = write(mFd, text.data(), text.size());
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return std::strerror(errno);
        if (done == 0) return std::strerror(EIO);
        text.remove_prefix(static_cast<size_t>(done));
    }
    return std::nullopt;
}

NamedFile OpenNamedFile(const std::string& path, int flags, mode_t mode) {
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    // Looked at first, so that a device is not even opened: opening some, a watchdog or a tape,
    // acts on the hardware. What the open finds is checked again below, for it may have changed.
    struct stat seen;
    if ((writes ? lstat(path.c_str(), &seen) : stat(path.c_str(), &seen)) == 0) {
        if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) return NamedFile{{}, std::strerror(EEXIST), EEXIST};
        if (S_ISLNK(seen.st_mode)) return NamedFile{{}, OpenProblem(ELOOP, writes), ELOOP};
        if (!S_ISREG(seen.st_mode)) return NamedFile{{}, kNotRegular, 0};
    }
    // Without waiting, so that a FIFO opens at once, with or without another end; a terminal
    // does not become the process's own.
    const int extra = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (writes ? O_NOFOLLOW : 0);
    FileDescriptor file(open(path.c_str(), flags | extra, mode));
    if (!file.IsOpen()) {
        const int error = errno;
        return NamedFile{{}, OpenProblem(error, writes), error};
    }
    if (std::optional<std::string> problem = RefuseAllButRegular(file.Get())) return NamedFile{{}, std::move(*problem)};
    return NamedFile{std::move(file), "", 0};
}

WholeFile ReadRegularFile(const std::string& path, size_t maxBytes) {
    const NamedFile named = OpenNamedFile(path, O_RDONLY);
    if (!named) return Refused(named.problem, named.error);
    const int fd = named.file.Get();
    const std::string tooLarge = "larger than " + SizeText(maxBytes);
    struct stat status;
    if (fstat(fd, &status) != 0) return Failed(errno);
    if (static_cast<uint64_t>(status.st_size) > maxBytes) return Refused(tooLarge);
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(status.st_size));
    for (;;) {
        const size_t had = bytes.size();
        bytes.resize(had + kReadPieceBytes);
        const ssize_t done = read(fd, bytes.data() + had, kReadPieceBytes);
        if (done < 0 && errno == EINTR) {
            bytes.resize(had);
            continue;
        }
        if (done < 0) return Failed(errno);
        bytes.resize(had + static_cast<size_t>(done));
        if (done == 0) return WholeFile{std::move(bytes), "", 0};
        if (bytes.size() > maxBytes) return Refused(tooLarge);
    }
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes) {
    return ReadRegularFile(path, maxBytes).bytes;
}

}  // namespace host
