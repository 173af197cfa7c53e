// Files opened by name: the one way that the host library, the component and the runner open
// a file that a path names, whoever may have put something else at that path.
//
// A FIFO opened as a file waits for ever for its other end, a device may never end or act on the
// hardware as it is opened, and a symbolic link planted where a file is to be written makes the
// writer, often root, truncate whatever it leads to. So a name is first opened only as a place
// (O_PATH), which opens nothing; what stands there is looked at through that descriptor, and only
// a regular file is then opened, through the same descriptor, whatever the name has come to lead
// to meanwhile. A file to be written is never reached through a link, and a file read whole is
// refused when it is larger than its kind can be.
//
// In a folder that everyone may write to and only an entry's owner may clear (sticky, as /tmp),
// another user can put anything at a name before this program comes to it. A kernel can be told
// to follow no link there and to write no file there that is someone else's; not every system
// tells it so, and the rule is kept here for every named file and every folder on the way to one.
#pragma once

#include <sys/stat.h>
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
    /// Opens anew, with the open(2) flags, the very file that this descriptor refers to, as one
    /// opened with O_PATH does: whatever its name has come to lead to, it is the same file.
    FileDescriptor Reopen(int flags) const;

    /// Reads exactly size bytes at offset; false on a short or failed read.
    bool ReadAt(void* buffer, size_t size, uint64_t offset) const;
    /// Writes exactly size bytes at offset; false on a short or failed write.
    bool WriteAt(const void* buffer, size_t size, uint64_t offset) const;
    /// Writes all of text at the file's position; the system's reason when it could not.
    std::optional<std::string> Write(std::string_view text) const;

private:
    int mFd = -1;
};

/// Where a path leads, looked at once: the folder that holds the last name, open as a place, and
/// what stands at that name.
struct FilePlace {
    FileDescriptor folder;
    std::string name;
    /// What stands at the name, a symbolic link itself included, open as a place; not open where
    /// nothing stands there.
    FileDescriptor entry;
    struct stat status {};
    /// The entry is another user's in a shared folder: the folder is sticky and everyone may
    /// write to it, and the entry is owned neither by this user nor by the folder's owner, or it
    /// is a file with another name too, which anyone may have given a file of this user's where
    /// the kernel lets them. Such a link is not followed, and such a file is not written.
    bool planted = false;
    /// Why the folder was not found, as errno; 0 where it was.
    int error = 0;
    /// The folder was not found for another user's link in a shared folder on the way to it, which
    /// is not followed; the error is EACCES then.
    bool plantedOnTheWay = false;

    explicit operator bool() const { return folder.IsOpen(); }
    /// Why the folder was not found, in words.
    std::string Problem() const;
};

/// The place of path, taken from the folder `base` (AT_FDCWD, or a folder open as a place) where
/// it is relative. The folders on the way are found one name at a time, and each link among them
/// is followed by its text unless another user planted it in a shared folder; ".." is the folder
/// that holds the one reached. With followLinks, a symbolic link at the last name is followed too,
/// and any it leads to, each read through the descriptor that was looked at; not one planted in a
/// shared folder, which is the entry then. The links followed in the whole path are at most the
/// kernel's 40.
FilePlace FindFilePlace(int base, const std::string& path, bool followLinks);

/// A regular file opened by name, or why it was not.
struct NamedFile {
    FileDescriptor file;
    /// Why the file is not open: "no such file" (to be read), "not a regular file", "a symbolic
    /// link", "another user's symbolic link in a shared folder" (to be read, or on the way to the
    /// file), "another user's file in a shared folder" (to be written), or the system's reason.
    std::string problem;
    /// The system's error number behind the problem: EEXIST wherever O_EXCL finds something at
    /// the name, whatever it is; 0 for what is no regular file.
    int error = 0;

    explicit operator bool() const { return file.IsOpen(); }
};

/// Opens path with the open(2) flags (O_RDONLY, or O_WRONLY with O_CREAT, O_TRUNC, O_APPEND,
/// O_EXCL) and the mode for a file it creates. A FIFO, a device or a directory is refused without
/// being opened, even where it takes the file's place as the file is opened. A file to be read is
/// reached through a symbolic link unless O_NOFOLLOW is given or another user planted the link in
/// a shared folder; a file to be written never is, nor is another user's file in a shared folder
/// written. A link to a folder on the way is followed for either, unless it is planted so. What is
/// returned blocks as an ordinary file does.
NamedFile OpenNamedFile(const std::string& path, int flags, mode_t mode = 0666);
/// The same for a name in a folder that is open as a place.
NamedFile OpenNamedFileIn(const FileDescriptor& folder, const std::string& name, int flags, mode_t mode = 0666);

/// OpenNamedFile for a file that is written as a courtesy, such as a log: where it cannot be
/// opened, the debug output says so, as "PATH not written: PROBLEM".
NamedFile OpenForWriting(const std::string& path, int flags, mode_t mode = 0666);
/// The debug line of a file that was not written, or not whole, and why.
void DebugNotWritten(const std::string& path, const std::string& why);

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
