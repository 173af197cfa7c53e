#include "memory/private/shared_memory_segment.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "host/text.h"

namespace {

constexpr int kOwnerOnly = 0600;
constexpr size_t kPageSize = 4096;
constexpr size_t kHugePageSize = size_t{2} << 20;
// No system holds more segments than IPCMNI, the kernel's default ceiling on shmmni; more keys
// in use than that in a row means the keys are not the trouble.
constexpr int kMostKeysInUse = 32768;
constexpr uint64_t kUsualSegmentLimit = 4096;
// What shmat returns on failure: (void*)-1, not null.
void* const kAttachFailed = reinterpret_cast<void*>(-1);

key_t NextKey(key_t key) {
    return static_cast<key_t>(static_cast<uint32_t>(key) + 1);  // wraps rather than overflows
}

size_t RoundUp(size_t value, size_t unit) {
    return (value + unit - 1) / unit * unit;
}

uint64_t SegmentLimit() {
    std::ifstream file("/proc/sys/kernel/shmmni");
    uint64_t limit = 0;
    return file >> limit ? limit : kUsualSegmentLimit;
}

uint64_t SegmentsInUse() {
    std::ifstream file("/proc/sysvipc/shm");
    uint64_t lines = 0;
    for (std::string line; std::getline(file, line);) ++lines;
    return lines > 0 ? lines - 1 : 0;  // below a line of headings, one line a segment
}

}  // namespace

void DetachSegment::operator()(void* address) const {
    if (shmdt(address) != 0)
        dbgprintf("quenl line %d, Couldn't unmap segment from virtual address space, errno(%d)\n", __LINE__, errno);
}

Attachment Attach(int id, const void* address, int flags) {
    void* attached = shmat(id, address, flags);
    return Attachment(attached == kAttachFailed ? nullptr : attached);
}

Attachment AttachAtHugePageBoundary(int id, size_t bytes) {
    // An address range reserved with room to slide to the next 2 MiB boundary, then taken over by
    // the segment; what is left on either side is given back.
    const size_t mapped = RoundUp(bytes, kPageSize);
    const size_t span = mapped + kHugePageSize - kPageSize;
    void* reserved = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) return Attach(id, nullptr, 0);
    const auto base = reinterpret_cast<uintptr_t>(reserved);
    const uintptr_t aligned = RoundUp(base, kHugePageSize);
    Attachment attachment = Attach(id, reinterpret_cast<void*>(aligned), SHM_REMAP);
    if (!attachment) {
        munmap(reserved, span);
        return Attach(id, nullptr, 0);
    }
    if (aligned > base) munmap(reserved, aligned - base);
    const uintptr_t end = aligned + mapped;
    if (base + span > end) munmap(reinterpret_cast<void*>(end), base + span - end);
    return attachment;
}

std::optional<HeldSegment> HeldSegment::Create(key_t& key, size_t bytes) {
    int id = -1;
    for (int skipped = 0; id == -1; ++skipped) {
        // A key in use belongs to another run, or to a segment left behind by a program that did not
        // mark its own: either way not ours to share, and the next key serves as well.
        id = shmget(key, bytes, IPC_CREAT | IPC_EXCL | kOwnerOnly);
        key = NextKey(key);
        if (id == -1 && (errno != EEXIST || skipped == kMostKeysInUse)) return std::nullopt;
    }
    // Marked for removal at once, so that the kernel frees it even if the process is killed; Linux
    // still lets the process attach a segment so marked, for as long as it lasts. It lasts while
    // one attachment does, so that one comes first: marking a segment that nothing attaches ends
    // it. The holding attachment is made inaccessible, so that no stray touch maps pages into the
    // process.
    Attachment hold = Attach(id, nullptr, SHM_RDONLY);
    const int attachError = errno;
    if (shmctl(id, IPC_RMID, nullptr) != 0)
        dbgprintf("quenl line %d, Couldn't mark for deletion %d\n", __LINE__, errno);
    if (!hold) {
        errno = attachError;
        return std::nullopt;
    }
    mprotect(hold.get(), RoundUp(bytes, kPageSize), PROT_NONE);
    return HeldSegment{id, bytes, std::move(hold)};
}

uint64_t SegmentsAvailable() {
    const uint64_t limit = SegmentLimit(), used = SegmentsInUse();
    return limit > used ? limit - used : 0;
}
