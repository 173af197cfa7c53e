// The state file: the whole component in one object stream.
#include "framework/state_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "framework/state_file_successor.h"
#include "framework/test_component.h"
#include "host/errors.h"
#include "host/persist.h"

namespace {

namespace fs = std::filesystem;

// A link that another user put in a folder that everyone may write to, such as /tmp: by it they
// would choose which file a save by root replaces. The kernel follows no such link where it
// opens a file, by the same rule.
bool PlantedLink(const fs::path& path) {
    struct stat link {};
    struct stat folder {};
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || stat(parent.c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && link.st_uid != geteuid() && link.st_uid != folder.st_uid;
}

// A link is followed, so that it still leads to the state file after the save; a planted one is
// replaced by the file, and what it leads to is left alone.
fs::path Resolved(const std::string& path) {
    if (PlantedLink(path)) return path;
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
    // A FIFO would hold the save until something reads it, and a device is no place to keep
    // the state; neither is replaced by a file behind the back of whoever put it there.
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw KelError("State file not written", path + ": not a regular file", "");
    Successor successor(Resolved(path));
    successor.Write(component);
}
