// The memory limits of the process's cgroups: a container's, or a service's. The kernel ends a
// process that takes more than one of them allows, however much memory is free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

/// The least that the memory limits of the process's cgroup and of each one above it leave, in
/// bytes: memory.max less memory.current under cgroup v2, memory.limit_in_bytes less
/// memory.usage_in_bytes under v1, and 0 where the usage is over the limit. nullopt where none of
/// them sets a limit that can be read. The cgroups are those of proc/self/cgroup, found through
/// the mounts of proc/self/mountinfo, all of it under root.
std::optional<uint64_t> ReadCgroupMemoryLeft(const std::string& root);

}  // namespace host
