// Where a memory test's chunks come from: the allocator prepares the tested range and hands it
// out one chunk at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/persist.h"

class Allocator : public Persistent {
public:
    void ReadAndWrite(ptstream&, direction, unsigned int) override {}

    /// Prepares [start, end) in chunks of chunkSize; may lower end and change chunkSize, and
    /// sets count to the number of chunks prepared.
    virtual void Open(uint64_t& start, uint64_t& end, size_t& chunkSize, uint64_t& count) {
        (void)start, (void)end, (void)chunkSize, (void)count;
    }
    /// At least bytes writable bytes for the chunk at address, or null when it cannot be had.
    virtual void* AllocateChunk(uint64_t address, size_t bytes) = 0;
    /// Releases the chunk of the last successful AllocateChunk.
    virtual void DeallocateChunk() = 0;
    /// Where AllocateChunk ended the range since Open: at the first chunk that the system could
    /// no longer spare the memory for, which it refused. Nullopt while the range stands as Open
    /// left it, also after a chunk refused for any other reason.
    virtual std::optional<uint64_t> ShortenedEnd() const { return std::nullopt; }
    virtual void Close() {}
    virtual void DumpPfn() {}

    const std::string& GetMessage() const { return message; }

protected:
    std::string message;
};
