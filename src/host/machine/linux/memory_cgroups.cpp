// A process is in one cgroup of each hierarchy, and every cgroup above its own limits it too: a
// service's limit holds for everything in the service, however its own cgroups divide it. The
// memory controller is in v2's hierarchy or in a v1 hierarchy of its own; a machine that mounts
// both has the limit files in one of them only. A hierarchy is seen through its mounts, each of
// which shows the part below the mount's root: a container sees its own cgroups, up to its own.
#include "host/machine/linux/memory_cgroups.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <vector>

#include "host/files.h"
#include "host/machine/files.h"

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr const char* kOwnCgroups = "proc/self/cgroup";
constexpr const char* kOwnMounts = "proc/self/mountinfo";
// A line a hierarchy; the mounts of a machine that runs many containers run to thousands of lines.
constexpr size_t kOwnCgroupsMaxBytes = 64 << 10;
constexpr size_t kOwnMountsMaxBytes = 16 << 20;

/// The files of a memory limit in one version of cgroups, and how its mounts are told.
struct CgroupVersion {
    const char* fileSystem;
    bool controllersListed;  // in the mount's super options, each hierarchy having its own
    const char* limit;
    const char* usage;
};
constexpr CgroupVersion kVersion2{"cgroup2", false, "memory.max", "memory.current"};
constexpr CgroupVersion kVersion1{"cgroup", true, "memory.limit_in_bytes", "memory.usage_in_bytes"};
constexpr std::string_view kMemoryController = "memory";

/// A hierarchy that may limit the process's memory, and the process's cgroup in it as a path from
/// the hierarchy's root.
struct OwnCgroup {
    const CgroupVersion& version;
    std::string path;
};

/// A mount of a hierarchy: the cgroup it shows, as a path from the hierarchy's root, and where.
struct CgroupMount {
    std::string root;
    std::string mountPoint;
};

std::vector<std::string> Lines(const std::string& path, size_t maxBytes) {
    const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, maxBytes);
    std::vector<std::string> lines;
    if (!bytes) return lines;
    const std::string text(bytes->begin(), bytes->end());
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> Fields(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

bool Lists(std::string_view commaList, std::string_view item) {
    return std::ranges::count(Fields(commaList, ','), item) > 0;
}

/// The lines of proc/self/cgroup, "ID:CONTROLLERS:PATH": v2's hierarchy has ID 0 and no
/// controllers, and each of v1's its controllers.
std::vector<OwnCgroup> OwnCgroups(const std::string& root) {
    std::vector<OwnCgroup> cgroups;
    for (const std::string& line : Lines(root + kOwnCgroups, kOwnCgroupsMaxBytes)) {
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string_view id = std::string_view(line).substr(0, first);
        const std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);  // a cgroup's name may hold a colon
        if (id == "0" && controllers.empty())
            cgroups.push_back({kVersion2, std::move(path)});
        else if (Lists(controllers, kMemoryController))
            cgroups.push_back({kVersion1, std::move(path)});
    }
    return cgroups;
}

/// A path of mountinfo, in which the kernel writes a blank, a tab, a line feed and a backslash as
/// a backslash and three octal digits.
std::string Unescaped(std::string_view field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        unsigned int code = 0;
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::from_chars(field.data() + i + 1, field.data() + i + 4, code, 8).ptr == field.data() + i + 4) {
            text += static_cast<char>(code);
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

/// The hierarchy's mounts among the lines of proc/self/mountinfo: "ID PARENT DEVICE ROOT
/// MOUNT-POINT OPTIONS [TAGS...] - TYPE SOURCE SUPER-OPTIONS", where the super options of a v1
/// hierarchy list its controllers.
std::vector<CgroupMount> Mounts(const std::vector<std::string>& mountinfo, const CgroupVersion& version) {
    std::vector<CgroupMount> mounts;
    for (const std::string& line : mountinfo) {
        const std::vector<std::string_view> fields = Fields(line, ' ');
        const auto separator = std::find(fields.begin() + std::min<size_t>(fields.size(), 6), fields.end(), "-");
        if (fields.end() - separator < 4 || separator[1] != version.fileSystem) continue;
        if (version.controllersListed && !Lists(separator[3], kMemoryController)) continue;
        mounts.push_back({Unescaped(fields[3]), Unescaped(fields[4])});
    }
    return mounts;
}

/// The cgroup's directory below the mount, as a path from the mount point; nullopt where the
/// mount does not show it.
std::optional<fs::path> BelowMount(const std::string& cgroup, const std::string& mountRoot) {
    const fs::path path(cgroup), shown(mountRoot);
    if (!path.is_absolute() || !shown.is_absolute()) return std::nullopt;
    auto part = path.begin();
    for (const fs::path& shownPart : shown) {
        if (shownPart.empty()) continue;  // a trailing separator
        if (part == path.end() || *part != shownPart) return std::nullopt;
        ++part;
    }
    fs::path below;
    for (; part != path.end(); ++part) {
        // A cgroup outside the process's cgroup namespace is named from it with "..".
        if (*part == "..") return std::nullopt;
        if (!part->empty() && *part != "/" && *part != ".") below /= *part;
    }
    return below;
}

/// A limit or a usage: a decimal number of bytes; nothing for "max", which is no limit.
std::optional<uint64_t> Bytes(const fs::path& file) {
    const std::optional<std::string> text = ReadFirstLine(file.string());
    if (!text) return std::nullopt;
    uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), bytes);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return bytes;
}

std::optional<uint64_t> LeftIn(const fs::path& directory, const CgroupVersion& version) {
    const std::optional<uint64_t> limit = Bytes(directory / version.limit);
    const std::optional<uint64_t> usage = limit ? Bytes(directory / version.usage) : std::nullopt;
    if (!limit || !usage) return std::nullopt;
    return *limit > *usage ? *limit - *usage : 0;
}

/// The least left in the cgroup and each one above it up to the mount point, the mount's root.
std::optional<uint64_t> LeftUpTo(const fs::path& mountPoint, fs::path below, const CgroupVersion& version) {
    std::optional<uint64_t> least;
    for (;;) {
        const std::optional<uint64_t> left = LeftIn(mountPoint / below, version);
        if (left && (!least || *left < *least)) least = left;
        if (below.empty()) return least;
        below = below.parent_path();
    }
}

}  // namespace

std::optional<uint64_t> ReadCgroupMemoryLeft(const std::string& root) {
    const std::vector<OwnCgroup> cgroups = OwnCgroups(root);
    if (cgroups.empty()) return std::nullopt;
    const std::vector<std::string> mountinfo = Lines(root + kOwnMounts, kOwnMountsMaxBytes);
    std::optional<uint64_t> least;
    for (const OwnCgroup& cgroup : cgroups) {
        // Every mount of a hierarchy that shows the cgroup shows the same files.
        for (const CgroupMount& mount : Mounts(mountinfo, cgroup.version)) {
            const std::optional<fs::path> below = BelowMount(cgroup.path, mount.root);
            if (!below) continue;
            const std::optional<uint64_t> left =
                LeftUpTo(fs::path(root) / fs::path(mount.mountPoint).relative_path(), *below, cgroup.version);
            if (left && (!least || *left < *least)) least = left;
            break;
        }
    }
    return least;
}

}  // namespace host
