// An allocator over physical memory through /dev/mem, where addresses are physical ones. It is a
// base for a concrete allocator and leaves the stored-class operations to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "memory/private/allocator.h"

class LinuxKernelAllocator : public Allocator {
public:
    LinuxKernelAllocator() = default;
    /// A copy has not opened /dev/mem and maps nothing.
    LinuxKernelAllocator(const LinuxKernelAllocator& other) : Allocator(other) {}
    LinuxKernelAllocator& operator=(const LinuxKernelAllocator& other);
    ~LinuxKernelAllocator() override { Close(); }

    using Allocator::Open;
    /// Opens /dev/mem once; a failure is noted and not tried again until Close.
    void Open();
    /// The page that holds address, mapped for bytes bytes from its start; null on failure.
    void* AllocateChunk(uint64_t address, size_t bytes) override;
    void DeallocateChunk() override;
    void Close() override;

    /// Move the chunk's size in bytes between buffer and /dev/mem at its current position.
    virtual void Read(void* buffer);
    virtual void Write(void* buffer);

protected:
    bool opened = false;
    int memDevice = -1;
    void* chunk = nullptr;
    size_t chunkSize = 0;
    uint64_t bytesTransferred = 0;

private:
    void* placementHint = nullptr;  // where the last mapping was
};
