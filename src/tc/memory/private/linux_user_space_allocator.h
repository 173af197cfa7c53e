// The pattern tests' allocator: the tested range in System V segments, one a chunk, locked in
// memory, as far as the operating system keeps 512 MiB of free memory. Free memory is what the
// process may take (dvmGetFreeMemory): within a memory cgroup's limit, what the limit leaves.
//
// Addresses are positions in the tested range; segment i holds the chunk from
// startAddress + i * segmentSize. Every segment is held from Open to Close, so that the chunks
// are distinct memory and together cover as much of the free memory as the range asks for; only
// the chunk under test is attached where the test can reach it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/persist.h"
#include "memory/private/allocator.h"
#include "memory/private/shared_memory_segment.h"

class LinuxUserSpaceAllocator final : public Stored<LinuxUserSpaceAllocator, Allocator> {
public:
    /// What Open asks of the system. An empty reader stands for the system's own.
    struct System {
        std::function<uint64_t()> freeMemory;         // bytes, as dvmGetFreeMemory
        std::function<uint64_t()> segmentsAvailable;  // as SegmentsAvailable
    };

    LinuxUserSpaceAllocator() : LinuxUserSpaceAllocator(System{}) {}
    explicit LinuxUserSpaceAllocator(System system);
    /// A copy asks the same system, and holds no segments.
    LinuxUserSpaceAllocator(const LinuxUserSpaceAllocator& other) : LinuxUserSpaceAllocator(other.system) {}
    LinuxUserSpaceAllocator& operator=(const LinuxUserSpaceAllocator& other);
    ~LinuxUserSpaceAllocator() override { Close(); }

    const char* GetRealClassName() const override { return "LinuxUserSpaceAllocator"; }

    /// Lowers end to what free memory less 512 MiB allows, raises chunkSize as far as the range
    /// needs to fit in half the segments the system still allows, and reserves the segments, which
    /// takes no memory yet. When a segment is refused the rest of the range has none and end
    /// stays: AllocateChunk says so.
    void Open(uint64_t& start, uint64_t& end, size_t& chunkSize, uint64_t& count) override;
    /// The chunk's segment, attached and populated; null when there is none or it cannot be had.
    /// A segment takes its memory only when it is first populated: should free memory less 512 MiB
    /// no longer hold it then, the range ends at this chunk and the segments from it are released.
    void* AllocateChunk(uint64_t address, size_t bytes) override;
    void DeallocateChunk() override;
    std::optional<uint64_t> ShortenedEnd() const override { return shortenedEnd; }
    /// Releases every segment; the kernel frees each as its last attachment ends. Any number of
    /// times, also before Open.
    void Close() override;

    static uint64_t CalculateTestableFreeMemory(uint64_t free, uint64_t reserve);

private:
    void ReserveSegments(uint64_t length);
    /// Whether free memory less the reserve holds bytes more.
    bool CanSpare(uint64_t bytes) const;

    System system;
    size_t segmentSize = 0;
    uint64_t startAddress = 0;
    std::vector<HeldSegment> segments;  // in address order
    Attachment attachedChunk;
    bool hugePages = false;
    std::optional<uint64_t> shortenedEnd;
};
