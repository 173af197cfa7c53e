// Runs on the machine's own memory and System V segments, a few MiB at a time; starts a second
// process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "framework/scope_exit.h"
#include "memory/private/linux_user_space_allocator.h"
#include "memory/private/virtual_allocator.h"
#include "memory/support/memory_machine.h"
#include "memory/support/system_v_segments.h"

namespace {

using memory_test::SegmentsCreatedBy;

// Opens address ranges on the allocators, takes chunks from them and checks both the memory handed
// out and the System V segments that the kernel lists. Open may lower the end and raise the chunk
// size, then creates one segment per chunk; AllocateChunk and DeallocateChunk lend these out one
// at a time, and Close or the destructor gives them up. Most cases count segments through
// SegmentsCreatedBy, so a segment left behind by one test would upset the counts in the next. The
// last test covers VirtualAllocator, which judges whether a chunk was fully written.
constexpr uint64_t kMiB = uint64_t{1} << 20, kGiB = uint64_t{1} << 30;
// Free memory large enough that it does not limit the ranges in these tests.
constexpr uint64_t kPlenty = 64 * kGiB;

struct Range {
    uint64_t start, end;
    size_t chunkSize;
    // Filled in by Open; the default lets a test give just the start, end and chunk size.
    uint64_t count = 0;
};

// The range is taken by value and the allocator adjusts its fields in place, so the result shows
// what was really opened while the caller's values stay as they were.
Range Open(Allocator& allocator, Range range) {
    allocator.Open(range.start, range.end, range.chunkSize, range.count);
    return range;
}

// Stands in for the system's figures with fixed ones, so that the limits do not depend on the
// machine running the test.
LinuxUserSpaceAllocator::System Figures(uint64_t freeMemory, uint64_t segments) {
    return {[freeMemory] { return freeMemory; }, [segments] { return segments; }};
}

std::vector<uint64_t> SegmentSizes() {
    std::vector<uint64_t> sizes;
    for (const auto& segment : SegmentsCreatedBy()) sizes.push_back(segment.bytes);
    // Sorted so that comparisons do not depend on the order in which segments are listed.
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// The chunk's first and last word hold the mark; the rest is left alone.
void Mark(void* chunk, size_t bytes, uint64_t mark) {
    std::memcpy(chunk, &mark, sizeof mark);
    // The last word starts 8 bytes before the end, at offset 3145720 in a chunk of 3 MiB, so a
    // segment that is too short shows up here.
    std::memcpy(static_cast<char*>(chunk) + bytes - sizeof mark, &mark, sizeof mark);
}
bool HasMark(const void* chunk, size_t bytes, uint64_t mark) {
    uint64_t first, last;
    std::memcpy(&first, chunk, sizeof first);
    std::memcpy(&last, static_cast<const char*>(chunk) + bytes - sizeof last, sizeof last);
    return first == mark && last == mark;
}

TEST(LinuxUserSpaceAllocator, HoldsADistinctSegmentForEachChunkUntilClosed) {
    LinuxUserSpaceAllocator allocator;
    // 8 MiB in chunks of 3 MiB gives two full chunks and a last one of 2 MiB.
    const Range range = Open(allocator, {kGiB, kGiB + 8 * kMiB, 3 * kMiB});
    EXPECT_EQ(range.end, kGiB + 8 * kMiB);
    EXPECT_EQ(range.chunkSize, 3 * kMiB);
    ASSERT_EQ(range.count, 3u);
    EXPECT_EQ(SegmentSizes(), (std::vector<uint64_t>{2 * kMiB, 3 * kMiB, 3 * kMiB}));
    for (const auto& segment : SegmentsCreatedBy()) {
        // The mode also carries status flags such as SHM_DEST, so the mask keeps just the
        // permission bits.
        EXPECT_EQ(segment.mode & 0777, 0600u);
        EXPECT_TRUE(segment.mode & SHM_DEST) << "not marked for removal";
        // A segment marked for removal lives until its last attachment ends. The allocator's own
        // attachment therefore keeps it alive, even while no chunk is lent out.
        EXPECT_EQ(segment.attachments, 1);
    }

    // Each chunk keeps what was written to it while the others are attached in turn.
    const size_t sizes[] = {3 * kMiB, 3 * kMiB, 2 * kMiB};
    // All three chunks are written before any is read back, so two chunks sharing memory would
    // show as a wrong mark in the second pass.
    for (const bool write : {true, false}) {
        for (uint64_t i = 0; i < 3; ++i) {
            void* chunk = allocator.AllocateChunk(range.start + i * range.chunkSize, sizes[i]);
            ASSERT_NE(chunk, nullptr) << i;
            if (write) {
                EXPECT_TRUE(HasMark(chunk, sizes[i], 0)) << "a new chunk holds zeros";
                Mark(chunk, sizes[i], 0xC0FFEE00 + i);
            } else {
                EXPECT_TRUE(HasMark(chunk, sizes[i], 0xC0FFEE00 + i)) << i;
            }
            // This ends the use of the chunk but must keep its contents, since the second pass
            // reads them.
            allocator.DeallocateChunk();
        }
    }

    EXPECT_EQ(allocator.AllocateChunk(range.start - 1, kMiB), nullptr) << "below the range";
    // 9 MiB past the start would be chunk 3, and the segments are numbered 0 to 2.
    EXPECT_EQ(allocator.AllocateChunk(range.start + 9 * kMiB, kMiB), nullptr) << "past the last segment";
    EXPECT_EQ(allocator.AllocateChunk(range.start + 6 * kMiB, 3 * kMiB), nullptr) << "more than the last segment";

    allocator.Close();
    EXPECT_TRUE(SegmentsCreatedBy().empty());
    // Closing twice is allowed, and a closed allocator hands out nothing.
    allocator.Close();
    EXPECT_EQ(allocator.AllocateChunk(range.start, kMiB), nullptr);
}

// Free memory, less the reserve, first lowers the end; the segment limit then raises the chunk
// size to suit the range that is left. With 12 MiB usable and 6 segments, half of them is 3, so 1
// GiB in chunks of 1 MiB becomes 12 MiB in three chunks of 4 MiB.
TEST(LinuxUserSpaceAllocator, FitsTheRangeToFreeMemoryAndTheSegmentsAllowed) {
    const uint64_t reserve = 512 * kMiB;
    // A raised chunk size is rounded up to a multiple of 2 MiB: 10 MiB over 4 segments would be
    // 2.5 MiB, so it becomes 4 MiB and three chunks suffice. With one segment available, half
    // would be none, yet that one is still used.
    const struct {
        const char* what;
        uint64_t start, end;
        size_t chunkSize;
        uint64_t freeMemory, segments;
        uint64_t endAfter;
        size_t chunkSizeAfter;
        uint64_t count;
    } cases[] = {
        {"an empty range", kGiB, kGiB, kMiB, kPlenty, 4096, kGiB, kMiB, 0},
        {"an end below the start", 8 * kMiB, 4 * kMiB, kMiB, kPlenty, 4096, 4 * kMiB, kMiB, 0},
        {"within free memory", kGiB, kGiB + 5 * kMiB, 2 * kMiB, kPlenty, 4096, kGiB + 5 * kMiB, 2 * kMiB, 3},
        {"beyond free memory less the reserve", 0, 64 * kMiB, 2 * kMiB, reserve + 5 * kMiB, 4096, 5 * kMiB, 2 * kMiB,
         3},
        {"no more free memory than the reserve", 0, 8 * kMiB, 2 * kMiB, reserve, 4096, 0, 2 * kMiB, 0},
        // The range fits in half of the segments available, so that a second run finds some.
        {"more chunks than segments", 0, 32 * kMiB, kMiB, kPlenty, 8, 32 * kMiB, 8 * kMiB, 4},
        {"a raised chunk is whole huge pages", 0, 10 * kMiB, kMiB, kPlenty, 8, 10 * kMiB, 4 * kMiB, 3},
        {"raised from the lowered end", 0, kGiB, kMiB, reserve + 12 * kMiB, 6, 12 * kMiB, 4 * kMiB, 3},
        {"one segment left", 0, 6 * kMiB, kMiB, kPlenty, 1, 6 * kMiB, 6 * kMiB, 1},
        {"a chunk size of 0", 0, 8 * kMiB, 0, kPlenty, 4096, 8 * kMiB, 0, 0},
    };
    for (const auto& each : cases) {
        LinuxUserSpaceAllocator allocator(Figures(each.freeMemory, each.segments));
        const Range range = Open(allocator, {each.start, each.end, each.chunkSize});
        EXPECT_EQ(range.end, each.endAfter) << each.what;
        EXPECT_EQ(range.chunkSize, each.chunkSizeAfter) << each.what;
        EXPECT_EQ(range.count, each.count) << each.what;
        const std::vector<uint64_t> sizes = SegmentSizes();
        // An unopened range counts as zero bytes here, because with the end below the start the
        // unsigned subtraction would wrap around.
        EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), uint64_t{0}), range.count ? range.end - range.start : 0)
            << each.what << ": the segments hold the range exactly";
        if (range.count == 0) {
            EXPECT_EQ(allocator.AllocateChunk(range.start, kMiB), nullptr) << each.what;
        }
    }
    EXPECT_TRUE(SegmentsCreatedBy().empty());
}

// A segment takes memory only as its chunk is populated, so free memory that falls after Open ends
// the range at the first chunk that it no longer covers; what was tested stays held.
TEST(LinuxUserSpaceAllocator, EndsTheRangeAtTheChunkThatFreeMemoryNoLongerCovers) {
    uint64_t freeMemory = kPlenty;
    // The figure is captured by reference, so that the test can change free memory after the range
    // is open.
    LinuxUserSpaceAllocator allocator({[&freeMemory] { return freeMemory; }, nullptr});
    const Range range = Open(allocator, {kGiB, kGiB + 8 * kMiB, 2 * kMiB});
    ASSERT_EQ(range.count, 4u);
    void* first = allocator.AllocateChunk(kGiB, 2 * kMiB);
    ASSERT_NE(first, nullptr);
    Mark(first, 2 * kMiB, 0x5EED);
    allocator.DeallocateChunk();
    EXPECT_EQ(allocator.ShortenedEnd(), std::nullopt);

    // One byte less than a chunk of 2 MiB remains above the reserve of 512 MiB.
    freeMemory = 512 * kMiB + 2 * kMiB - 1;
    EXPECT_EQ(allocator.AllocateChunk(kGiB + 2 * kMiB, 2 * kMiB), nullptr);
    EXPECT_EQ(allocator.ShortenedEnd(), kGiB + 2 * kMiB);
    EXPECT_EQ(SegmentSizes(), (std::vector<uint64_t>{2 * kMiB})) << "the segments past the end are released";
    void* again = allocator.AllocateChunk(kGiB, 2 * kMiB);
    ASSERT_NE(again, nullptr) << "a chunk already populated takes no more memory";
    EXPECT_TRUE(HasMark(again, 2 * kMiB, 0x5EED));
    allocator.DeallocateChunk();

    freeMemory = kPlenty;
    // The range is opened again without a Close in between, which must also clear the shortened
    // end.
    Open(allocator, {0, 4 * kMiB, 2 * kMiB});
    EXPECT_EQ(allocator.ShortenedEnd(), std::nullopt) << "a new range stands whole";
}

TEST(LinuxUserSpaceAllocator, SkipsKeysInUse) {
    const memory_test::WorkingDirectory directory;
    // ftok needs an existing file, and the key computed here must be the one the allocator starts
    // from.
    std::ofstream(directory / "libquenlar.so") << "the key file";
    const key_t key = ftok("./libquenlar.so", 1);
    ASSERT_NE(key, -1);
    std::vector<int> others;
    // Set up before any segment exists, so the segments are also removed when an assertion leaves
    // the test early.
    const ScopeExit removeOthers{[&] {
        for (int id : others) shmctl(id, IPC_RMID, nullptr);
    }};
    // Two neighbouring keys are taken, so stepping over a single one is not enough.
    for (key_t inUse : {key, key + 1}) {
        // With IPC_EXCL the call fails if the key already exists, so an id means that this test
        // made the segment and may remove it.
        const int id = shmget(inUse, 4096, IPC_CREAT | IPC_EXCL | 0600);
        ASSERT_NE(id, -1) << "another program holds key " << inUse;
        others.push_back(id);
    }

    LinuxUserSpaceAllocator allocator;
    const Range range = Open(allocator, {0, 4 * kMiB, 2 * kMiB});
    EXPECT_EQ(range.count, 2u);
    EXPECT_NE(allocator.AllocateChunk(2 * kMiB, 2 * kMiB), nullptr);
    // Without IPC_CREAT the call just looks the key up, and the same id shows that the segment was
    // not replaced.
    EXPECT_EQ(shmget(key, 0, 0), others[0]) << "the other segment is untouched";
    EXPECT_EQ(shmget(key + 1, 0, 0), others[1]);
}

TEST(LinuxUserSpaceAllocator, TwoAtOnceEachHoldTheirOwnRange) {
    LinuxUserSpaceAllocator first, second;
    ASSERT_EQ(Open(first, {0, 4 * kMiB, 2 * kMiB}).count, 2u);
    ASSERT_EQ(Open(second, {0, 4 * kMiB, 2 * kMiB}).count, 2u);
    void* chunk = first.AllocateChunk(0, 2 * kMiB);
    ASSERT_NE(chunk, nullptr);
    Mark(chunk, 2 * kMiB, 0x5EC0);
    // Both of the second allocator's chunks must still be zero, so neither shares the segment just
    // marked.
    for (uint64_t address : {uint64_t{0}, 2 * kMiB}) {
        const void* other = second.AllocateChunk(address, 2 * kMiB);
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(HasMark(other, 2 * kMiB, 0)) << address;
    }
}

TEST(LinuxUserSpaceAllocator, CopiesHoldNothingAndTheLastOwnerReleasesAll) {
    for (const char* name : {"LinuxUserSpaceAllocator", "VirtualAllocator"})
        EXPECT_NE(std::unique_ptr<Persistent>(PersistentClassRegistry::Create(name)), nullptr) << name;
    {
        LinuxUserSpaceAllocator allocator;
        ASSERT_EQ(Open(allocator, {0, 4 * kMiB, 2 * kMiB}).count, 2u);
        const std::unique_ptr<Allocator> copy(static_cast<Allocator*>(allocator.CreateCopy()));
        EXPECT_EQ(copy->AllocateChunk(0, 2 * kMiB), nullptr);
        LinuxUserSpaceAllocator assigned;
        assigned.CopyFromPointer(&allocator);
        EXPECT_EQ(assigned.AllocateChunk(0, 2 * kMiB), nullptr);
        EXPECT_NE(allocator.AllocateChunk(0, 2 * kMiB), nullptr);
        // The count is still that of the original's two chunks: the copies neither made segments
        // nor released any.
        EXPECT_EQ(SegmentsCreatedBy().size(), 2u);
    }
    EXPECT_TRUE(SegmentsCreatedBy().empty()) << "the destructor closes";
}

// The second process holds a range with one chunk attached and written, and waits to be killed.
[[noreturn]] void HoldSegments(int report) {
    // If the parent never kills this process, SIGALRM ends it after ten seconds, so it cannot hold
    // its segments for good.
    alarm(10);
    LinuxUserSpaceAllocator allocator;
    const Range range = Open(allocator, {0, 6 * kMiB, 2 * kMiB});
    void* chunk = allocator.AllocateChunk(0, 2 * kMiB);
    if (chunk != nullptr) std::memset(chunk, 0xA5, 2 * kMiB);
    // A failed allocation is reported as 0, which the parent's check for 3 then catches.
    const uint64_t held = chunk != nullptr ? range.count : 0;
    if (write(report, &held, sizeof held) != sizeof held) _exit(1);
    pause();
    // _exit skips the test framework's cleanup, which belongs to the parent.
    _exit(0);
}

TEST(LinuxUserSpaceAllocator, SegmentsDieWithAProcessKilledWhileHoldingThem) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) HoldSegments(report[1]);

    uint64_t held = 0;
    // The read blocks until the child has opened its range and written its chunk, so the segments
    // exist before they are counted.
    ASSERT_EQ(read(report[0], &held, sizeof held), static_cast<ssize_t>(sizeof held));
    EXPECT_EQ(held, 3u);
    EXPECT_EQ(SegmentsCreatedBy(child).size(), 3u);
    // SIGKILL cannot be caught, so no destructor runs in the child and the kernel's own detaching
    // has to free the segments.
    kill(child, SIGKILL);
    int status = 0;
    // Waiting comes before the last count, as the child's attachments may last until it has ended.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(SegmentsCreatedBy(child).empty());
    for (int end : report) close(end);
}

TEST(VirtualAllocator, TellsWhetherTheTestWroteEveryByte) {
    const struct {
        const char* what;
        size_t firstZero;  // bytes written with 0xFF before it and after it; 64 writes all
        bool allTested;
    } cases[] = {{"every byte", 64, true}, {"the first byte left", 0, false}, {"the last byte left", 63, false}};
    for (const auto& each : cases) {
        VirtualAllocator allocator;
        auto* chunk = static_cast<unsigned char*>(allocator.AllocateChunk(0, 64));
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(std::count(chunk, chunk + 64, 0), 64) << "a new chunk holds zeros";
        std::memset(chunk, 0xFF, 64);
        // The zero is put at either edge of the chunk, where a scan that is off by one would miss
        // it. A byte holding zero counts as not written.
        if (each.firstZero < 64) chunk[each.firstZero] = 0;
        // The verdict is formed when the chunk is released, so until then the answer is false.
        EXPECT_FALSE(allocator.CheckIfAllMemoryWasTested()) << "before the chunk is released";
        allocator.DeallocateChunk();
        EXPECT_EQ(allocator.CheckIfAllMemoryWasTested(), each.allTested) << each.what;
    }
}

}  // namespace
