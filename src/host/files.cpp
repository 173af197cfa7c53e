#include "host/files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host/text.h"

namespace host {

namespace {

constexpr size_t kReadPieceBytes = 64 * 1024;
// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;
// A name that is made and removed under the opener's hands is looked at again this often.
constexpr int kMostLooks = 8;

constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kSymbolicLink = "a symbolic link";
constexpr const char* kPlantedLink = "another user's symbolic link in a shared folder";
constexpr const char* kPlantedFile = "another user's file in a shared folder";

WholeFile Unread(std::string problem, int error = 0) {
    return WholeFile{std::nullopt, std::move(problem), error};
}

WholeFile Failed(int error) {
    return Unread(std::strerror(error), error);
}

NamedFile NotOpened(std::string problem, int error) {
    return NamedFile{{}, std::move(problem), error};
}

std::string OpenProblem(int error, bool writes) {
    // Where a file is made, it is the folder that is missing.
    if (error == ENOENT && !writes) return "no such file";
    return std::strerror(error);
}

// "a/b" is the name b in the folder a, "b" in ".", "/b" in "/"; a path that ends in a slash, or
// in "." or "..", names a folder, which is "." in itself.
std::pair<std::string, std::string> Split(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {path, "."};
    if (slash == std::string::npos) return {".", name};
    return {slash == 0 ? "/" : path.substr(0, slash), name};
}

// The text of a link that is followed, which counts against links, the path's count; nothing,
// with errno, where it is not: ELOOP past the kernel's bound, ENOENT for an empty text, as the
// kernel has them.
std::optional<std::string> TextToFollow(const FileDescriptor& link, int& links) {
    if (++links > kMostLinks) {
        errno = ELOOP;
        return std::nullopt;
    }
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = readlinkat(link.Get(), "", text.data(), text.size());
        if (length < 0) return std::nullopt;
        if (length == 0) {
            errno = ENOENT;
            return std::nullopt;
        }
        if (static_cast<size_t>(length) < text.size()) return text.substr(0, static_cast<size_t>(length));
        text.resize(text.size() * 2);
    }
}

FileDescriptor OpenPlace(int folder, const std::string& name, int flags) {
    return FileDescriptor(openat(folder, name.c_str(), flags | O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// True when the entry is another user's in a shared folder: see FilePlace::planted.
bool PlantedInSharedFolder(const struct stat& folder, const struct stat& entry) {
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (!shared) return false;
    if (S_ISREG(entry.st_mode) && entry.st_nlink > 1) return true;
    return entry.st_uid != geteuid() && entry.st_uid != folder.st_uid;
}

// A folder reached, or why not: the system's error, or another user's link on the way.
struct Folder {
    FileDescriptor descriptor;
    int error = 0;
    bool planted = false;
};

Folder NotReached(int error, bool planted = false) {
    return Folder{{}, error, planted};
}

// The folder that path names from base, reached one name at a time, so that each link on the way
// is looked at before it is followed, and one that another user planted in a shared folder is not
// followed at all. A link leads on from the folder that holds it, or from "/" where its text is
// absolute, and ".." is the folder that holds the one reached, whatever link led there, as the
// kernel has it. Each link followed counts against links, which the whole path shares.
Folder FindFolder(int base, std::string path, int& links) {
    // Where no link stands on the way, the kernel finds the folder in one call, and no link can
    // steer it. Any link, or a kernel that cannot be asked so, leaves it to the walk.
    open_how linkFree{};
    linkFree.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    linkFree.resolve = RESOLVE_NO_SYMLINKS;
    FileDescriptor direct(static_cast<int>(syscall(SYS_openat2, base, path.c_str(), &linkFree, sizeof linkFree)));
    if (direct.IsOpen()) return Folder{std::move(direct), 0, false};

    FileDescriptor folder = OpenPlace(base, path.starts_with('/') ? "/" : ".", O_DIRECTORY);
    if (!folder.IsOpen()) return NotReached(errno);
    for (size_t at = 0; at < path.size();) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string name = path.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == ".") continue;
        FileDescriptor next = OpenPlace(folder.Get(), name, O_DIRECTORY);
        if (next.IsOpen()) {
            folder = std::move(next);
            continue;
        }
        if (errno != ENOTDIR) return NotReached(errno);
        const FileDescriptor link = OpenPlace(folder.Get(), name, 0);
        struct stat status, folderStatus;
        if (!link.IsOpen() || fstat(link.Get(), &status) != 0) return NotReached(errno);
        if (!S_ISLNK(status.st_mode)) return NotReached(ENOTDIR);
        if (fstat(folder.Get(), &folderStatus) != 0) return NotReached(errno);
        if (PlantedInSharedFolder(folderStatus, status)) return NotReached(EACCES, true);
        const std::optional<std::string> text = TextToFollow(link, links);
        if (!text) return NotReached(errno);
        path = *text + "/" + path.substr(std::min(at, path.size()));
        at = 0;
        if (text->starts_with('/')) {
            folder = OpenPlace(AT_FDCWD, "/", O_DIRECTORY);
            if (!folder.IsOpen()) return NotReached(errno);
        }
    }
    return Folder{std::move(folder), 0, false};
}

FilePlace NotFound(FilePlace place, int error) {
    place.folder = FileDescriptor();
    place.entry = FileDescriptor();
    place.error = error;
    return place;
}

// The file that the place's look found, opened with the flags through the descriptor that was
// looked at, so that nothing put at the name since is opened in its stead.
NamedFile OpenLookedAt(const FilePlace& place, int flags) {
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    const mode_t type = place.status.st_mode & S_IFMT;
    if (type == S_IFLNK)
        return NotOpened(place.planted && !writes ? kPlantedLink : kSymbolicLink, exclusive ? EEXIST : ELOOP);
    if (type != S_IFREG) return NotOpened(kNotRegular, exclusive ? EEXIST : 0);
    if (exclusive) return NotOpened(std::strerror(EEXIST), EEXIST);
    if (writes && place.planted) return NotOpened(kPlantedFile, EPERM);
    FileDescriptor file = place.entry.Reopen((flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW)) | O_NOCTTY);
    if (!file.IsOpen()) {
        const int error = errno;
        return NotOpened(OpenProblem(error, writes), error);
    }
    struct stat opened;
    if (fstat(file.Get(), &opened) != 0) {
        const int error = errno;
        return NotOpened(std::strerror(error), error);
    }
    if (opened.st_dev != place.status.st_dev || opened.st_ino != place.status.st_ino) return NotOpened(kNotRegular, 0);
    return NamedFile{std::move(file), "", 0};
}

NamedFile OpenNamed(int base, const std::string& path, int flags, mode_t mode) {
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    for (int look = 1;; ++look) {
        const FilePlace place = FindFilePlace(base, path, !writes && (flags & O_NOFOLLOW) == 0);
        if (!place)
            return NotOpened(place.plantedOnTheWay ? kPlantedLink : OpenProblem(place.error, writes), place.error);
        if (place.entry.IsOpen()) return OpenLookedAt(place, flags);
        if ((flags & O_CREAT) == 0) return NotOpened(OpenProblem(ENOENT, writes), ENOENT);
        // Made here and now, so that nothing planted under the name is written through.
        FileDescriptor made(
            openat(place.folder.Get(), place.name.c_str(), flags | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
        if (made.IsOpen()) return NamedFile{std::move(made), "", 0};
        const int error = errno;
        // Something came to the name after the look: what it is decides.
        if (error == EEXIST && look < kMostLooks) continue;
        return NotOpened(OpenProblem(error, writes), error);
    }
}

}  // namespace

FilePlace FindFilePlace(int base, const std::string& path, bool followLinks) {
    FilePlace place;
    if (path.empty()) return NotFound(std::move(place), ENOENT);
    std::string rest = path;
    // A relative link leads on from the folder that holds it.
    FileDescriptor linkFolder;
    for (int links = 0;;) {
        const auto [folder, name] = Split(rest);
        Folder reached = FindFolder(base, folder, links);
        if (!reached.descriptor.IsOpen()) {
            place.plantedOnTheWay = reached.planted;
            return NotFound(std::move(place), reached.error);
        }
        place.folder = std::move(reached.descriptor);
        place.name = name;
        place.entry = OpenPlace(place.folder.Get(), name, 0);
        if (!place.entry.IsOpen()) {
            if (errno != ENOENT) return NotFound(std::move(place), errno);
            place.status = {};  // nothing stands there, nor the link that led here
            return place;
        }
        struct stat folderStatus;
        if (fstat(place.entry.Get(), &place.status) != 0 || fstat(place.folder.Get(), &folderStatus) != 0)
            return NotFound(std::move(place), errno);
        place.planted = PlantedInSharedFolder(folderStatus, place.status);
        if (!followLinks || !S_ISLNK(place.status.st_mode) || place.planted) return place;
        const std::optional<std::string> target = TextToFollow(place.entry, links);
        if (!target) return NotFound(std::move(place), errno);
        rest = *target;
        linkFolder = std::move(place.folder);
        base = linkFolder.Get();
    }
}

std::string FilePlace::Problem() const {
    return plantedOnTheWay ? kPlantedLink : std::strerror(error);
}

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

// The kernel opens no O_PATH descriptor anew by itself; its entry under /proc/self/fd does.
FileDescriptor FileDescriptor::Reopen(int flags) const {
    if (mFd < 0) {
        errno = EBADF;
        return FileDescriptor();
    }
    return FileDescriptor("/proc/self/fd/" + std::to_string(mFd), flags);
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
    return OpenNamed(AT_FDCWD, path, flags, mode);
}

NamedFile OpenNamedFileIn(const FileDescriptor& folder, const std::string& name, int flags, mode_t mode) {
    return OpenNamed(folder.Get(), name, flags, mode);
}

NamedFile OpenForWriting(const std::string& path, int flags, mode_t mode) {
    NamedFile named = OpenNamedFile(path, flags, mode);
    if (!named) DebugNotWritten(path, named.problem);
    return named;
}

void DebugNotWritten(const std::string& path, const std::string& why) {
    dbgprintf("%s not written: %s\n", path.c_str(), why.c_str());
}

WholeFile ReadRegularFile(const std::string& path, size_t maxBytes) {
    const NamedFile named = OpenNamedFile(path, O_RDONLY);
    if (!named) return Unread(named.problem, named.error);
    const int fd = named.file.Get();
    const std::string tooLarge = "larger than " + SizeText(maxBytes);
    struct stat status;
    if (fstat(fd, &status) != 0) return Failed(errno);
    if (static_cast<uint64_t>(status.st_size) > maxBytes) return Unread(tooLarge);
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
        if (bytes.size() > maxBytes) return Unread(tooLarge);
    }
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes) {
    return ReadRegularFile(path, maxBytes).bytes;
}

}  // namespace host
