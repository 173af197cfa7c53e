// What the kernel tells every user about the memory: how much it manages, how much of it is
// free, and the caches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct KernelCache {
    int level;
    uint64_t kilobytes;
};

struct KernelMemoryFacts {
    /// The memory installed, as far as the kernel can tell; nullopt when it cannot.
    std::optional<uint64_t> memoryBytes;
    /// Where the highest online memory ends: the physical addresses of the memory run up to it,
    /// past the holes below it that the firmware leaves for devices; nullopt when unknown.
    std::optional<uint64_t> memoryEnd;
    /// The largest cache of processor 0.
    std::optional<KernelCache> largestCache;
};

/// The facts under root: the online memory blocks of sys/devices/system/memory, else MemTotal of
/// proc/meminfo (which leaves out what the kernel reserved, and says nothing of where the memory
/// lies), and the caches of cpu0.
KernelMemoryFacts ReadKernelMemoryFacts(const std::string& root);

/// The memory that the process may still take under root, in bytes: MemFree of proc/meminfo, or
/// what the memory limits of its cgroups leave where that is less (memory_cgroups.h); 0 when
/// proc/meminfo does not say.
uint64_t ReadFreeMemory(const std::string& root);

}  // namespace host
