// The state file: the whole component in one object stream.
#include "framework/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "framework/test_component.h"
#include "host/errors.h"
#include "host/persist.h"

namespace {

namespace fs = std::filesystem;

KelError NotWritten(const std::string& path, const std::string& reason) {
    return KelError("State file not written", path + ": " + reason, "");
}

std::string LastSystemError() {
    return std::error_code(errno, std::generic_category()).message();
}

void WriteStream(const TestComponent& component, const std::string& path) {
    optstream stream(path.c_str());
    stream << static_cast<const Persistent*>(&component);
    stream.close();
}

// A new file beside the state file, made for this save alone; removed unless it replaces the
// state file.
class Successor {
public:
    explicit Successor(const fs::path& target) : mTarget(target) {
        for (unsigned int attempt = 0; mPath.empty(); ++attempt) {
            const std::string candidate =
                target.string() + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".new";
            // Exclusive, so that nothing planted under that name is written through; the umask
            // sets its permissions as for any new file.
            const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                mPath = candidate;
            } else if (errno != EEXIST || attempt == 100) {
                throw NotWritten(target.string(), LastSystemError());
            }
        }
        // A state file that the operator has restricted stays so.
        std::error_code ignored;
        if (const fs::file_status status = fs::status(target, ignored); fs::exists(status))
            fs::permissions(mPath, status.permissions(), ignored);
    }
    Successor(const Successor&) = delete;
    Successor& operator=(const Successor&) = delete;
    ~Successor() {
        if (!mPath.empty()) unlink(mPath.c_str());
    }

    /// Writes the component into the new file, then puts it in the state file's place.
    void Write(const TestComponent& component) {
        try {
            WriteStream(component, mPath);
        } catch (const KelError& error) {
            // The stream names the file it wrote; the operator knows the state file.
            std::string description = error.GetDescription();
            if (description.starts_with(mPath)) description.replace(0, mPath.size(), mTarget.string());
            throw KelError(error.GetTitle(), description, error.GetDetail());
        }
        if (rename(mPath.c_str(), mTarget.c_str()) != 0) throw NotWritten(mTarget.string(), LastSystemError());
        mPath.clear();
    }

private:
    fs::path mTarget;
    std::string mPath;
};

// A link is followed, so that it still leads to the state file after the save.
fs::path Resolved(const std::string& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? fs::path(path) : resolved;
}

}  // namespace

std::unique_ptr<TestComponent> LoadComponent(const std::string& path) {
    iptstream stream(path.c_str());
    std::unique_ptr<TestComponent> component = stream.ReadRoot<TestComponent>();
    if (component == nullptr) stream.Damaged("no component");
    stream.close();
    return component;
}

void SaveComponent(const TestComponent& component, const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A device or a pipe cannot be replaced; it takes the state as it comes.
    if (fs::exists(status) && !fs::is_regular_file(status)) return WriteStream(component, path);
    Successor successor(Resolved(path));
    successor.Write(component);
}
