// Preloaded into a process that a test starts, to show from outside how it writes its files: each
// call that opens, flushes or renames a file is logged as one line of tab-separated fields into
// the file that QUENLAR_FILE_CALL_LOG names, and then passed on.
//
//   open    PATH  FLAGS        (FLAGS the creation flags by name, joined by |; a path taken from a
//                               folder's descriptor begins with the path that it has now)
//   fopen   PATH  MODE
//   fsync   PATH               (also fdatasync; the path that the descriptor has now)
//   rename  FROM  TO
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void Log(const std::string& line) {
    static const int log = [] {
        const char* path = std::getenv("QUENLAR_FILE_CALL_LOG");
        static const auto realOpen = Next<int (*)(const char*, int, ...)>("open");
        return path != nullptr ? realOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    }();
    if (log < 0) return;
    const std::string text = line + "\n";
    if (write(log, text.data(), text.size()) < 0) return;
}

std::string Flags(int flags) {
    static constexpr struct {
        int flag;
        const char* name;
    } kFlags[] = {{O_CREAT, "O_CREAT"},     {O_EXCL, "O_EXCL"},         {O_TRUNC, "O_TRUNC"},
                  {O_APPEND, "O_APPEND"},   {O_NOFOLLOW, "O_NOFOLLOW"}, {O_DIRECTORY, "O_DIRECTORY"},
                  {O_CLOEXEC, "O_CLOEXEC"}, {O_PATH, "O_PATH"}};
    const int access = flags & O_ACCMODE;
    std::string names = access == O_WRONLY ? "O_WRONLY" : access == O_RDWR ? "O_RDWR" : "O_RDONLY";
    for (const auto& known : kFlags)
        if ((flags & known.flag) == known.flag) names = names + "|" + known.name;
    return names;
}

std::string PathOf(int fd) {
    char path[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "fd" + std::to_string(fd);
}

std::string PathAt(int dirfd, const char* path) {
    if (path[0] == '/' || dirfd == AT_FDCWD) return path;
    return PathOf(dirfd) + "/" + path;
}

// A mode is passed only with the flags that create a file.
mode_t ModeArgument(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

int LoggedOpenAt(const char* symbol, int dirfd, const char* path, int flags, mode_t mode) {
    Log(std::string("open\t") + PathAt(dirfd, path) + "\t" + Flags(flags));
    return Next<int (*)(int, const char*, int, ...)>(symbol)(dirfd, path, flags, mode);
}

int LoggedOpen(const char* symbol, const char* path, int flags, mode_t mode) {
    Log(std::string("open\t") + path + "\t" + Flags(flags));
    return Next<int (*)(const char*, int, ...)>(symbol)(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return LoggedOpen("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return LoggedOpen("open64", path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return LoggedOpenAt("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return LoggedOpenAt("openat64", dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
    return LoggedOpen("open", path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode) {
    return LoggedOpen("open64", path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

FILE* fopen(const char* path, const char* mode) {
    Log(std::string("fopen\t") + path + "\t" + mode);
    return Next<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    Log(std::string("fopen\t") + path + "\t" + mode);
    return Next<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
}

int fsync(int fd) {
    Log("fsync\t" + PathOf(fd));
    return Next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
    Log("fsync\t" + PathOf(fd));
    return Next<int (*)(int)>("fdatasync")(fd);
}

int rename(const char* from, const char* to) {
    Log(std::string("rename\t") + from + "\t" + to);
    return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    Log("rename\t" + PathAt(fromDir, from) + "\t" + PathAt(toDir, to));
    return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    Log("rename\t" + PathAt(fromDir, from) + "\t" + PathAt(toDir, to));
    return Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(fromDir, from, toDir, to,
                                                                                        flags);
}

}  // extern "C"
