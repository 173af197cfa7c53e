#include "memory/private/page_population.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25  // Linux 6.1; older C library headers lack it
#endif

namespace {

constexpr size_t kHugePageSize = size_t{2} << 20;

// Collapses the whole 2 MiB extents of the range into huge pages, as far as free ones can be had.
// A huge page is cleared in one go and mapped by one entry, where 512 base pages each take a
// fault; this is the cheapest way here to get the pages, and the test then runs with fewer TLB
// misses. The collapse passes over an extent that holds no page yet, so each is given one first:
// by a read, since shared memory has no zero page to map instead, and so the contents stay.
// False when trying again is pointless: the kernel does not collapse this memory (EINVAL, also
// before 6.1), or it found no free huge page even after compaction (ENOMEM).
bool CollapseToHugePages(uintptr_t start, size_t bytes) {
    const uintptr_t first = (start + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const uintptr_t last = (start + bytes) & ~(kHugePageSize - 1);
    if (first >= last) return true;
    for (uintptr_t extent = first; extent < last; extent += kHugePageSize)
        (void)*reinterpret_cast<const volatile unsigned char*>(extent);
    return madvise(reinterpret_cast<void*>(first), last - first, MADV_COLLAPSE) == 0 ||
           (errno != EINVAL && errno != ENOMEM);
}

}  // namespace

bool SharedMemoryHugePagesAllowed() {
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/shmem_enabled");
    std::string settings;
    return std::getline(file, settings) && settings.find("[deny]") == std::string::npos;
}

bool PopulatePages(void* start, size_t bytes, bool& hugePages) {
    if (hugePages) hugePages = CollapseToHugePages(reinterpret_cast<uintptr_t>(start), bytes);
    // What the collapse left, in one call rather than a fault a page; kernels before 5.14 do not
    // know it (EINVAL).
    return madvise(start, bytes, MADV_POPULATE_WRITE) == 0 || errno == EINVAL;
}
