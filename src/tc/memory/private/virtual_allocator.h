// An allocator on the heap, which tells afterwards whether the test wrote to every byte of the
// chunk: the check that a test algorithm covers its whole chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/persist.h"
#include "memory/private/allocator.h"

class VirtualAllocator final : public Stored<VirtualAllocator, Allocator> {
public:
    VirtualAllocator() = default;
    /// A copy holds no chunk.
    VirtualAllocator(const VirtualAllocator& other) : Stored(other) {}
    VirtualAllocator& operator=(const VirtualAllocator&);

    const char* GetRealClassName() const override { return "VirtualAllocator"; }
    /// A zero-filled block of bytes; null when the heap has none.
    void* AllocateChunk(uint64_t address, size_t bytes) override;
    /// Notes whether every byte of the chunk is non-zero, and frees it.
    void DeallocateChunk() override;

    /// Whether the test left a non-zero value in every byte of the last chunk released.
    bool CheckIfAllMemoryWasTested() const { return allMemoryTested; }

private:
    std::unique_ptr<std::byte[]> chunk;
    size_t chunkSize = 0;
    bool allMemoryTested = false;
};
