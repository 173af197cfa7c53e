// Getting a chunk's pages before it is tested: faulting them in one by one as the test first
// touches them costs more than the test itself.
#pragma once

#include <cstddef>

/// Whether the kernel has transparent huge pages and its setting for shared memory
/// (shmem_enabled) does not deny them.
bool SharedMemoryHugePagesAllowed();

/// Backs the bytes from start, where an attachment begins, with pages: huge ones where hugePages
/// is set and free huge pages can be had, base pages for the rest. hugePages is cleared once no
/// huge page could be had, so that the chunks after this one do not try again. False when the
/// system has no memory for the pages; true also on a kernel that cannot populate ahead, where the
/// first touch will.
bool PopulatePages(void* start, size_t bytes, bool& hugePages);
