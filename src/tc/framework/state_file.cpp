// The state file: the whole component in one object stream.
#include "framework/state_file.h"

#include <filesystem>
#include <system_error>

#include "framework/state_file_successor.h"
#include "framework/test_component.h"
#include "host/persist.h"

namespace {

namespace fs = std::filesystem;

void WriteStream(const TestComponent& component, const std::string& path) {
    optstream stream(path.c_str());
    stream << static_cast<const Persistent*>(&component);
    stream.close();
}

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
