// The next content of a state file, and what interrupted saves left of theirs.
#include "framework/state_file_successor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>

#include "framework/scope_exit.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/persist.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".new";
// A name drawn at random is taken only where something was put there for it, and what can be
// put at a few names cannot be put at all of them.
constexpr unsigned int kAttempts = 16;
// A save writes its file within moments; one not written to for this long was interrupted, even
// where its process number has since been given to another process.
constexpr std::time_t kAbandonedSeconds = 60;

KelError NotWritten(const fs::path& path, const std::string& reason) {
    return KelError("State file not written", path.string() + ": " + reason, "");
}

std::string SystemError(int error) {
    return std::error_code(error, std::generic_category()).message();
}

fs::path DirectoryOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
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
void RemoveUnlessHeld(const fs::path& file, const struct stat& seen) {
    const int descriptor = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return;
    const ScopeExit closeFile{[&] { close(descriptor); }};
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || status.st_dev != seen.st_dev || status.st_ino != seen.st_ino) return;
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) unlink(file.c_str());
}

// What interrupted saves left: regular files under the names that saves of target make, whose
// process has ended or that have not been written to for a good while, and that no save holds.
void RemoveLeftovers(const fs::path& target) {
    const std::string name = target.filename().string();
    std::error_code error;
    for (fs::directory_iterator entry(DirectoryOf(target), error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path& file = entry->path();
        const std::optional<pid_t> saver = SaverOf(file.filename().native(), name);
        struct stat status {};
        if (!saver || lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        if (ProcessEnded(*saver) || std::time(nullptr) - status.st_mtime > kAbandonedSeconds)
            RemoveUnlessHeld(file, status);
    }
}

// So that the rename survives a power cut. A directory that cannot be opened for reading, or a
// file system that cannot flush one, is left to the file system.
void FlushDirectory(const fs::path& target) {
    const int descriptor = open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    const int flushed = fsync(descriptor);
    const int error = errno;
    close(descriptor);
    if (flushed != 0 && error != EINVAL)
        throw NotWritten(target, "its directory cannot be flushed: " + SystemError(error));
}

// A number that no one can foresee, so that nothing can be waiting at the name it makes.
uint64_t UnforeseenNumber() {
    std::random_device source;
    return (uint64_t{source()} << 32) | source();
}

}  // namespace

Successor::Successor(const fs::path& target) : mTarget(target) {
    RemoveLeftovers(target);
    for (unsigned int attempt = 1; mDescriptor < 0; ++attempt) {
        const std::string candidate = target.string() + "." + std::to_string(getpid()) + "." +
                                      std::to_string(UnforeseenNumber()) + std::string(kSuffix);
        // Made here and now, so that nothing planted under that name is written through; the
        // umask sets its permissions as for any new file.
        host::NamedFile made = host::OpenNamedFile(candidate, O_WRONLY | O_CREAT | O_EXCL);
        if (made) {
            mDescriptor = made.file.Release();
            mPath = candidate;
        } else if (made.error != EEXIST) {
            throw NotWritten(target, made.error != 0 ? SystemError(made.error) : made.problem);
        } else if (attempt == kAttempts) {
            throw NotWritten(target, "every name tried for its new file was taken, " + std::to_string(kAttempts) +
                                         " names drawn at random");
        }
    }
    // Where the file system has no locks, no other save can take one either, and so none takes
    // this file for a leftover.
    flock(mDescriptor, LOCK_EX);
    // A state file that the operator has restricted stays so. A link that the file replaces
    // lends it nothing, neither its own mode nor that of what it leads to.
    if (struct stat status{}; lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        fchmod(mDescriptor, status.st_mode & 07777);
}

Successor::~Successor() {
    if (!mPath.empty()) unlink(mPath.c_str());
    if (mDescriptor >= 0) close(mDescriptor);
}

void Successor::Write(const Persistent& root) {
    optstream stream(mDescriptor, mTarget.string());
    stream << &root;
    stream.close();
    if (fsync(mDescriptor) != 0) throw NotWritten(mTarget, SystemError(errno));
    if (rename(mPath.c_str(), mTarget.c_str()) != 0) throw NotWritten(mTarget, SystemError(errno));
    mPath.clear();
    FlushDirectory(mTarget);
}
