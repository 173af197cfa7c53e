// The state file: the whole component in one object stream.
#include "framework/state_file.h"

#include <filesystem>
#include <system_error>

#include "framework/state_file_successor.h"
#include "framework/test_component.h"
#include "host/errors.h"
#include "host/persist.h"

namespace {

namespace fs = std::filesystem;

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
    // A FIFO would hold the save until something reads it, and a device is no place to keep
    // the state; neither is replaced by a file behind the back of whoever put it there.
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw KelError("State file not written", path + ": not a regular file", "");
    Successor successor(Resolved(path));
    successor.Write(component);
}
