// Files of the kernel (sysfs attributes, firmware tables, device nodes) and of the operator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

/// An open file, closed when it goes.
class FileDescriptor {
public:
    /// Opens path with the open(2) flags; IsOpen() tells whether that worked.
    FileDescriptor(const std::string& path, int flags);
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    bool IsOpen() const { return mFd >= 0; }
    int Get() const { return mFd; }

    /// Reads exactly size bytes at offset; false on a short or failed read.
    bool ReadAt(void* buffer, size_t size, uint64_t offset) const;
    /// Writes exactly size bytes at offset; false on a short or failed write.
    bool WriteAt(const void* buffer, size_t size, uint64_t offset) const;

private:
    int mFd;
};

/// A file read whole, or why it was not.
struct WholeFile {
    std::optional<std::vector<uint8_t>> bytes;
    /// Why there are no bytes: "no such file", "not a regular file", "larger than 256 bytes", or
    /// the system's reason.
    std::string problem;
};

/// The whole of a regular file of at most maxBytes. Anything else, a FIFO, a device or a
/// directory, is refused before a byte is read: opening or reading one may wait for ever or never
/// end. Sysfs files report no size, so the file is read to its end rather than trusted for its
/// length.
WholeFile ReadRegularFile(const std::string& path, size_t maxBytes);

/// ReadRegularFile's bytes, or nullopt.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes);

/// The first line of a small text file such as a sysfs attribute, without its line end.
std::optional<std::string> ReadFirstLine(const std::string& path);

/// True for a directory entry that the kernel names by a prefix and a number: "memory12", "mc0".
bool IsNumberedEntry(const std::string& name, std::string_view prefix);

}  // namespace host
