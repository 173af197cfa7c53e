// Files opened by name: the one way that the host library, the component and the runner open
// a file that a path names, whoever may have put something else at that path.
//
// A FIFO opened as a file waits for ever for its other end, a device may never end, and a
// symbolic link planted where a file is to be written makes the writer, often root, truncate
// whatever it leads to. So a named file is opened without waiting and, when it is to be written,
// without following a link; anything but a regular file is refused before a byte moves, and a
// file read whole is refused when it is larger than its kind can be.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

/// An open file, closed when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    /// Opens path with the open(2) flags, as they are; IsOpen() tells whether that worked.
    FileDescriptor(const std::string& path, int flags);
    explicit FileDescriptor(int fd) : mFd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : mFd(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    bool IsOpen() const { return mFd >= 0; }
    int Get() const { return mFd; }
    /// Gives up the descriptor, which the caller now closes.
    int Release() { return std::exchange(mFd, -1); }

    /// Reads exactly size bytes at offset; false on a short or failed read.
    bool ReadAt(void* buffer, size_t size, uint64_t offset) const;
    /// Writes exactly size bytes at offset; false on a short or failed write.
    bool WriteAt(const void* buffer, size_t size, uint64_t offset) const;
    /// Writes all of text at the file's position; the system's reason when it could not.
    std::optional<std::string> Write(std::string_view text) const;

private:
    int mFd = -1;
};

/// A regular file opened by name, or why it was not.
struct NamedFile {
    FileDescriptor file;
    /// Why the file is not open: "no such file" (to be read), "not a regular file", "a symbolic
    /// link", or the system's reason.
    std::string problem;
    /// The system's error number behind the problem, such as EEXIST; 0 for a file that opened but
    /// is no regular file.
    int error = 0;

    explicit operator bool() const { return file.IsOpen(); }
};

/// Opens path with the open(2) flags (O_RDONLY, or O_WRONLY with O_CREAT, O_TRUNC, O_APPEND,
/// O_EXCL) and the mode for a file it creates. A FIFO, a device or a directory is refused without
/// being opened, or, where it took the file's place only as it was opened, without waiting; a
/// file opened for writing is never reached through a symbolic link. What is returned blocks as
/// an ordinary file does.
NamedFile OpenNamedFile(const std::string& path, int flags, mode_t mode = 0666);

/// A file read whole, or why it was not.
struct WholeFile {
    std::optional<std::vector<uint8_t>> bytes;
    /// Why there are no bytes: OpenNamedFile's reasons, "larger than 256 bytes", or the system's
    /// reason.
    std::string problem;
    /// The system's error number behind the problem; 0 where there is none.
    int error = 0;
};

/// The whole of a regular file of at most maxBytes, refused as OpenNamedFile refuses. A file
/// whose size is larger is refused before a byte is read; kernel files report no size or a
/// page, so the file is also read to its end rather than trusted for its length.
WholeFile ReadRegularFile(const std::string& path, size_t maxBytes);

/// ReadRegularFile's bytes, or nullopt.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes);

/// "64 MiB", "4 KiB", "256 bytes".
std::string SizeText(size_t bytes);

}  // namespace host
