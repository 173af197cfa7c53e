// The System V shared-memory segments that the kernel lists, for tests that must leave none behind.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace memory_test {

struct SegmentRecord {
    int key;  // 0 once the segment is marked for removal
    int id;
    unsigned int mode;  // the access bits, with SHM_DEST and SHM_LOCKED
    uint64_t bytes;
    pid_t creator;
    int attachments;
};

/// Every segment of the system, from /proc/sysvipc/shm.
std::vector<SegmentRecord> SystemVSegments();
/// The segments that the process created and that still exist.
std::vector<SegmentRecord> SegmentsCreatedBy(pid_t process = getpid());

}  // namespace memory_test
