#include "memory/private/linux_user_space_allocator.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "host/hardware.h"
#include "host/text.h"
#include "memory/private/page_population.h"

ClassRegistrar<LinuxUserSpaceAllocator> LinuxUserSpaceAllocatorClassRegistrar;

namespace {

constexpr uint64_t kReserveForTheSystem = uint64_t{512} << 20;
constexpr size_t kHugePageSize = size_t{2} << 20;

uint64_t DivideRoundingUp(uint64_t value, uint64_t divisor) {
    return value / divisor + (value % divisor != 0);
}

// The system allows a fixed number of segments (shmmni, 4096 as a rule), so a large range in
// small chunks would be reserved only at its start. The chunk grows to whole huge pages until the
// range fits in half of the segments still available: the other half stays for other programs,
// and for a second run at the same time, which fits its own range in what it finds.
size_t ChunkSizeToFit(uint64_t length, size_t chunkSize, uint64_t available) {
    const uint64_t segments = std::max<uint64_t>(available / 2, 1);
    if (chunkSize == 0 || DivideRoundingUp(length, chunkSize) <= segments) return chunkSize;
    return DivideRoundingUp(DivideRoundingUp(length, segments), kHugePageSize) * kHugePageSize;
}

void LockInMemory(int id) {
    // Refused to an ordinary user beyond RLIMIT_MEMLOCK; the segment is tested all the same.
    if (shmctl(id, SHM_LOCK, nullptr) != 0) dbgprintf("quenl line %d, Couldn't lock memory %d\n", __LINE__, errno);
}

}  // namespace

LinuxUserSpaceAllocator::LinuxUserSpaceAllocator(System system) : system(std::move(system)) {
    if (!this->system.freeMemory) this->system.freeMemory = dvmGetFreeMemory;
    if (!this->system.segmentsAvailable) this->system.segmentsAvailable = SegmentsAvailable;
}

LinuxUserSpaceAllocator& LinuxUserSpaceAllocator::operator=(const LinuxUserSpaceAllocator& other) {
    if (this != &other) {
        Close();
        system = other.system;
    }
    return *this;
}

void LinuxUserSpaceAllocator::Open(uint64_t& start, uint64_t& end, size_t& chunkSize, uint64_t& count) {
    Close();
    startAddress = start;
    const uint64_t free = system.freeMemory();
    dbgprintf("quenl line %d, before fudge start:%llx end:%llx\n", __LINE__, static_cast<unsigned long long>(start),
              static_cast<unsigned long long>(end));
    dbgprintf("quenl line %d, Available memory %llu chunksize %zu\n", __LINE__, static_cast<unsigned long long>(free),
              chunkSize);

    uint64_t length = end > start ? end - start : 0;
    const uint64_t testable = CalculateTestableFreeMemory(free, kReserveForTheSystem);
    if (testable < length) {
        length = testable;
        end = start + testable;
        dbgprintf("quenl line %d, after fudge start:%llx end:%llx\n", __LINE__, static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(end));
    }
    const size_t fitting = ChunkSizeToFit(length, chunkSize, system.segmentsAvailable());
    if (fitting != chunkSize) {
        dbgprintf("quenl line %d, Chunk size raised from %zu to %zu to fit the segments available\n", __LINE__,
                  chunkSize, fitting);
        chunkSize = fitting;
    }
    segmentSize = chunkSize;
    hugePages = SharedMemoryHugePagesAllowed();
    ReserveSegments(length);
    dbgprintf("quenl line %d, Got a total of %zu elements\n", __LINE__, segments.size());
    count = segments.size();
}

// Reserving takes no memory: a segment takes its own only as AllocateChunk populates it, and it is
// there that each chunk is held to the free memory less the cushion.
void LinuxUserSpaceAllocator::ReserveSegments(uint64_t length) {
    if (segmentSize == 0) {
        dbgprintf("quenl line %d, A chunk size of 0 holds nothing\n", __LINE__);
        return;
    }
    // The component's own library file, looked up in the working directory; without it the key is
    // -1, and the keys run upward from there.
    key_t key = ftok("./libquenlar.so", 1);
    for (uint64_t reserved = 0; reserved < length;) {
        const size_t bytes = std::min<uint64_t>(segmentSize, length - reserved);  // the last holds what is left
        std::optional<HeldSegment> segment = HeldSegment::Create(key, bytes);
        if (!segment) {
            dbgprintf("quenl line %d, Couldn't get shared memory %d\n", __LINE__, errno);
            return;
        }
        LockInMemory(segment->id);
        segments.push_back(std::move(*segment));
        reserved += bytes;
    }
}

void* LinuxUserSpaceAllocator::AllocateChunk(uint64_t address, size_t bytes) {
    attachedChunk.reset();  // one chunk at a time
    const uint64_t index =
        address >= startAddress && segmentSize != 0 ? (address - startAddress) / segmentSize : segments.size();
    if (index >= segments.size() || bytes > segments[index].bytes) {
        dbgprintf("quenl line %d, current:%llx startAddress:%llx, size:%zx, currentSegment %llx\n", __LINE__,
                  static_cast<unsigned long long>(address), static_cast<unsigned long long>(startAddress), segmentSize,
                  static_cast<unsigned long long>(index));
        return nullptr;
    }
    HeldSegment& segment = segments[index];
    // The cushion is checked here, as the segment is to take its memory: other programs may have
    // taken memory since Open, and every chunk tested so far stays held.
    if (!segment.populated && !CanSpare(bytes)) {
        shortenedEnd = startAddress + index * segmentSize;
        segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(index), segments.end());
        dbgprintf("quenl line %d, No more testable memory. Better quit here\n", __LINE__);
        dbgprintf("quenl line %d, adjusted range start:%llx end:%llx\n", __LINE__,
                  static_cast<unsigned long long>(startAddress), static_cast<unsigned long long>(*shortenedEnd));
        return nullptr;
    }
    attachedChunk = AttachAtHugePageBoundary(segment.id, segment.bytes);
    if (!attachedChunk) {
        dbgprintf("quenl line %d, Couldn't map segment into virtual address space, errno(%d)\n", __LINE__, errno);
        return nullptr;
    }
    // Populated here, through the attachment that the test uses, rather than at Open: the pages
    // then come mapped, huge where they can be, and a run that stops early never backs the rest.
    if (!PopulatePages(attachedChunk.get(), bytes, hugePages)) {
        dbgprintf("quenl line %d, Couldn't populate segment, errno(%d)\n", __LINE__, errno);
        attachedChunk.reset();
        return nullptr;
    }
    segment.populated = true;
    return attachedChunk.get();
}

void LinuxUserSpaceAllocator::DeallocateChunk() {
    attachedChunk.reset();
}

void LinuxUserSpaceAllocator::Close() {
    attachedChunk.reset();
    segments.clear();
    shortenedEnd.reset();
}

bool LinuxUserSpaceAllocator::CanSpare(uint64_t bytes) const {
    return bytes <= CalculateTestableFreeMemory(system.freeMemory(), kReserveForTheSystem);
}

uint64_t LinuxUserSpaceAllocator::CalculateTestableFreeMemory(uint64_t free, uint64_t reserve) {
    return free > reserve ? free - reserve : 0;
}
