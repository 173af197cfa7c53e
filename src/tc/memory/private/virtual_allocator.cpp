#include "memory/private/virtual_allocator.h"

#include <algorithm>
#include <new>

ClassRegistrar<VirtualAllocator> VirtualAllocatorClassRegistrar;

VirtualAllocator& VirtualAllocator::operator=(const VirtualAllocator& other) {
    if (this != &other) {
        chunk.reset();
        chunkSize = 0;
        allMemoryTested = false;
    }
    return *this;
}

void* VirtualAllocator::AllocateChunk(uint64_t, size_t bytes) {
    chunk.reset(new (std::nothrow) std::byte[bytes]());
    chunkSize = chunk ? bytes : 0;
    allMemoryTested = false;
    return chunk.get();
}

void VirtualAllocator::DeallocateChunk() {
    if (!chunk) return;
    allMemoryTested = std::none_of(chunk.get(), chunk.get() + chunkSize, [](std::byte b) { return b == std::byte{0}; });
    chunk.reset();
    chunkSize = 0;
}
