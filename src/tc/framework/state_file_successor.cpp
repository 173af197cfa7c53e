// The next content of a state file, and what interrupted saves left of theirs.
#include "framework/state_file_successor.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include "framework/thread.h"
#include "host/errors.h"
#include "host/persist.h"

namespace {

constexpr std::string_view kSuffix = ".new";
// A name drawn at random is taken only where something was put there for it, and what can be
// put at a few names cannot be put at all of them.
constexpr unsigned int kAttempts = 16;
// A save writes its file within moments; one not written to for this long was interrupted, even
// where its process number has since been given to another process.
constexpr std::time_t kAbandonedSeconds = 60;
// Until it is whole, the new file is its owner's alone: no one else reads the state in it, nor
// holds it locked.
constexpr mode_t kPrivateMode = 0600;

std::string SystemError(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The process whose save of the state file named target would make a file of this name; none
// for a name that no save of it makes.
std::optional<pid_t> SaverOf(std::string_view name, std::string_view target) {
    if (name.size() <= target.size() + 1 + kSuffix.size() || !name.starts_with(target) || name[target.size()] != '.' ||
        !name.ends_with(kSuffix))
        return std::nullopt;
    const std::string_view numbers = name.substr(target.size() + 1, name.size() - target.size() - 1 - kSuffix.size());
    const std::size_t dot = numbers.find('.');
    const std::string_view attempt = dot == std::string_view::npos ? "" : numbers.substr(dot + 1);
    if (attempt.empty() || attempt.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    pid_t process = 0;
    const auto [end, error] = std::from_chars(numbers.data(), numbers.data() + dot, process);
    if (error != std::errc() || end != numbers.data() + dot || process <= 0) return std::nullopt;
    return process;
}

bool ProcessEnded(pid_t process) {
    return kill(process, 0) != 0 && errno == ESRCH;
}

// Removes the file if it is still the one that was looked at and no save holds it: a process
// number alone may belong to a process that this one cannot see, or to a new one.
void RemoveUnlessHeld(const host::FileDescriptor& folder, const char* name, const struct stat& seen) {
    const host::NamedFile file = host::OpenNamedFileIn(folder, name, O_RDONLY | O_NOFOLLOW);
    struct stat status {};
    if (!file || fstat(file.file.Get(), &status) != 0 || status.st_dev != seen.st_dev || status.st_ino != seen.st_ino)
        return;
    if (flock(file.file.Get(), LOCK_EX | LOCK_NB) == 0) unlinkat(folder.Get(), name, 0);
}

// What interrupted saves left: this user's regular files under the names that saves of the
// target make, whose process has ended or that have not been written to for a good while, and
// that no save holds. Another user's file of such a name is theirs, wherever it stands.
void RemoveLeftovers(const host::FilePlace& target) {
    host::FileDescriptor listing = target.folder.Reopen(O_RDONLY | O_DIRECTORY);
    if (!listing.IsOpen()) return;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(fdopendir(listing.Get()), &closedir);
    if (!folder) return;
    listing.Release();  // the stream closes it now
    while (const dirent* entry = readdir(folder.get())) {
        const std::optional<pid_t> saver = SaverOf(entry->d_name, target.name);
        struct stat status {};
        if (!saver || fstatat(target.folder.Get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode) || status.st_uid != geteuid())
            continue;
        if (ProcessEnded(*saver) || std::time(nullptr) - status.st_mtime > kAbandonedSeconds)
            RemoveUnlessHeld(target.folder, entry->d_name, status);
    }
}

// False when another process held the file all the while: only a process of the same user, or
// root, can, and a save that it holds up fails rather than wait for ever. Where the file system
// has no locks, no other save can take one either, and so none takes this file for a leftover.
bool LockedWithinPatience(const host::FileDescriptor& file) {
    return LockWithinPatience([&] { return flock(file.Get(), LOCK_EX | LOCK_NB); }) == 0 || errno != EWOULDBLOCK;
}

// A 64-bit number from the system's random source, which no one can foresee, so that nothing can
// be waiting at the name it makes.
uint64_t RandomDeviceNumber() {
    std::random_device source;
    return (uint64_t{source()} << 32) | source();
}

}  // namespace

KelError StateFileNotWritten(const std::string& shown, const std::string& reason) {
    return KelError("State file not written", shown + ": " + reason, "");
}

Successor::Successor(host::FilePlace target, mode_t mode, std::string shown)
    : mTarget(std::move(target)), mMode(mode), mShown(std::move(shown)) {
    RemoveLeftovers(mTarget);
    for (unsigned int attempt = 1; !mFile.IsOpen(); ++attempt) {
        const std::string candidate = mTarget.name + "." + std::to_string(getpid()) + "." +
                                      std::to_string(RandomDeviceNumber()) + std::string(kSuffix);
        host::NamedFile made =
            host::OpenNamedFileIn(mTarget.folder, candidate, O_WRONLY | O_CREAT | O_EXCL, kPrivateMode);
        if (made) {
            mFile = std::move(made.file);
            mName = candidate;
        } else if (made.error != EEXIST) {
            throw StateFileNotWritten(mShown, made.error != 0 ? SystemError(made.error) : made.problem);
        } else if (attempt == kAttempts) {
            throw StateFileNotWritten(mShown, "every name tried for its new file was taken, " +
                                                  std::to_string(kAttempts) + " names drawn at random");
        }
    }
    if (!LockedWithinPatience(mFile)) {
        unlinkat(mTarget.folder.Get(), mName.c_str(), 0);
        throw StateFileNotWritten(mShown, "another process held its new file " + mName + " locked for " +
                                              std::to_string(kFileLockPatience.count()) + " s");
    }
}

Successor::~Successor() {
    if (!mName.empty()) unlinkat(mTarget.folder.Get(), mName.c_str(), 0);
}

void Successor::Write(const Persistent& root) {
    optstream stream(mFile.Get(), mShown);
    stream << &root;
    stream.close();
    // Its own mode only now that it is whole. Where the file system keeps no modes, the file
    // stays as private as it was made.
    fchmod(mFile.Get(), mMode);
    if (fsync(mFile.Get()) != 0) throw StateFileNotWritten(mShown, SystemError(errno));
    const int folder = mTarget.folder.Get();
    if (renameat(folder, mName.c_str(), folder, mTarget.name.c_str()) != 0)
        throw StateFileNotWritten(mShown, SystemError(errno));
    mName.clear();
    // So that the rename survives a power cut. A folder that cannot be opened for reading, or a
    // file system that cannot flush one, is left to the file system.
    const host::FileDescriptor listing = mTarget.folder.Reopen(O_RDONLY | O_DIRECTORY);
    if (listing.IsOpen() && fsync(listing.Get()) != 0 && errno != EINVAL)
        throw StateFileNotWritten(mShown, "its directory cannot be flushed: " + SystemError(errno));
}
