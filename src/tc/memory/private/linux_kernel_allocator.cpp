/*
 * Maps one window of /dev/mem at a time: AllocateChunk opens the device on first use, drops the
 * previous mapping and makes the new one. Read and Write bypass that mapping: they go through the
 * same descriptor and take only their length from the last successful AllocateChunk.
 */
#include "memory/private/linux_kernel_allocator.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "host/text.h"

namespace {

constexpr uint64_t kPageMask = 0xFFF;

}  // namespace

// Nothing is taken from other, so two objects never unmap or close the same resource.
LinuxKernelAllocator& LinuxKernelAllocator::operator=(const LinuxKernelAllocator& other) {
    if (this != &other) Close();
    return *this;
}

void LinuxKernelAllocator::Open() {
    if (opened) return;
    bytesTransferred = 0;
    memDevice = open("/dev/mem", O_RDWR);
    dbgprintf("quenl line %d, errno from open is: %d\n", __LINE__, memDevice == -1 ? errno : 0);
    opened = true;
}

void* LinuxKernelAllocator::AllocateChunk(uint64_t address, size_t bytes) {
    Open();
    DeallocateChunk();
    // mmap refuses an offset that is not page-aligned, so address 0x12345 is mapped from 0x12000.
    void* mapping = mmap(placementHint, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memDevice,
                         static_cast<off_t>(address & ~kPageMask));
    if (mapping == MAP_FAILED) {
        dbgprintf("quenl line %d, errno is: %d\n", __LINE__, errno);
        return nullptr;
    }
    // The hint outlives DeallocateChunk; without MAP_FIXED the kernel may still place the next
    // chunk elsewhere.
    chunk = placementHint = mapping;
    chunkSize = bytes;
    return chunk;
}

void LinuxKernelAllocator::DeallocateChunk() {
    if (chunk == nullptr) return;
    munmap(chunk, chunkSize);
    chunk = nullptr;
}

void LinuxKernelAllocator::Close() {
    DeallocateChunk();
    if (memDevice != -1) close(memDevice);
    memDevice = -1;
    opened = false;
}

void LinuxKernelAllocator::Read(void* buffer) {
    const ssize_t moved = read(memDevice, buffer, chunkSize);
    if (moved != static_cast<ssize_t>(chunkSize))
        dbgprintf("quenl line %d, Size mismatch looking for %zu, but got %zd, errno: %d\n", __LINE__, chunkSize, moved,
                  errno);
    // A failed call returns -1, which would wrap the unsigned total.
    if (moved > 0) bytesTransferred += moved;
}

void LinuxKernelAllocator::Write(void* buffer) {
    const ssize_t moved = write(memDevice, buffer, chunkSize);
    if (moved != static_cast<ssize_t>(chunkSize))
        dbgprintf("quenl line %d, Size mismatch looking for %zu, but got %zd\n", __LINE__, chunkSize, moved);
    if (moved > 0) bytesTransferred += moved;
}
