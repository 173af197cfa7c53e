// The state file: the whole component in one object stream.
#include "framework/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "framework/state_file_successor.h"
#include "framework/test_component.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/persist.h"

namespace {

constexpr mode_t kNewFileMode = 0666;
// Where the process's mask cannot be read, a new state file stays its owner's alone.
constexpr mode_t kUnknownMaskMode = 0600;

// The mode that a new file gets from the process's mask. Read from the kernel's account of the
// process, for setting the mask to learn it would change it under the other threads' hands.
mode_t NewFileMode() {
    const std::optional<std::vector<uint8_t>> status = host::ReadWholeFile("/proc/self/status", 64 * 1024);
    if (!status) return kUnknownMaskMode;
    const std::string_view text(reinterpret_cast<const char*>(status->data()), status->size());
    constexpr std::string_view kKey = "\nUmask:\t";
    const std::size_t at = text.find(kKey);
    if (at == std::string_view::npos) return kUnknownMaskMode;
    const char* const first = text.data() + at + kKey.size();
    mode_t mask = 0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), mask, 8);
    if (error != std::errc() || end == first) return kUnknownMaskMode;
    return kNewFileMode & ~mask & 0777;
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
    // One look decides where the file goes. A link is followed, so that it still leads to the
    // state file after the save; not one that another user planted in a shared folder, which the
    // file replaces, leaving what it leads to alone. Whatever is put at the name after the look
    // is replaced too. Such a link to a folder on the way decides nothing either: the save fails.
    host::FilePlace place = host::FindFilePlace(AT_FDCWD, path, true);
    if (!place) throw StateFileNotWritten(path, place.Problem());
    const bool standing = place.entry.IsOpen();
    const mode_t type = place.status.st_mode & S_IFMT;
    // A FIFO would hold the save until something reads it, and a device is no place to keep the
    // state; neither is replaced by a file behind the back of whoever put it there.
    if (standing && type != S_IFREG && type != S_IFLNK) throw StateFileNotWritten(path, "not a regular file");
    // A state file that the operator has restricted stays so. What another user put there lends
    // it nothing, and only a new file takes its mode from the process's mask.
    const bool kept = standing && type == S_IFREG && !place.planted;
    const mode_t mode = kept ? place.status.st_mode & 07777 : NewFileMode();
    Successor successor(std::move(place), mode, path);
    successor.Write(component);
}
