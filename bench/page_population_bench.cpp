// What it costs to get a System V segment's pages before a test can touch them, per GiB: by first
// touch, by MADV_POPULATE_WRITE, and by attaching at a 2 MiB boundary, touching once per 2 MiB
// and collapsing each 2 MiB into one huge page. Each way ends with every page present.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr size_t kGiB = size_t{1} << 30;
constexpr size_t kSegmentBytes = kGiB;
constexpr size_t kPage = 4096;
constexpr size_t kHugePage = size_t{2} << 20;
constexpr int kMadvCollapse = 25;  // Linux 6.1; the C library's headers may not name it yet

/// A private segment, marked for removal as soon as it is attached so that the kernel frees it
/// even if the benchmark is killed; detached at the end of the scope.
class Segment {
public:
    /// Attaches at address, or where the kernel chooses when it is null.
    explicit Segment(void* address = nullptr) {
        const int id = shmget(IPC_PRIVATE, kSegmentBytes, IPC_CREAT | 0600);
        if (id < 0) return;
        void* const attached = shmat(id, address, 0);
        shmctl(id, IPC_RMID, nullptr);
        if (attached != reinterpret_cast<void*>(-1)) mData = static_cast<unsigned char*>(attached);
    }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;
    ~Segment() {
        if (mData != nullptr) shmdt(mData);
    }

    unsigned char* Data() const { return mData; }

private:
    unsigned char* mData = nullptr;
};

/// A free range of addresses that starts on a 2 MiB boundary and holds the segment.
void* HugePageAlignedAddress() {
    void* const reserved = mmap(nullptr, kSegmentBytes + kHugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) return nullptr;
    munmap(reserved, kSegmentBytes + kHugePage);
    const auto address = reinterpret_cast<uintptr_t>(reserved);
    return reinterpret_cast<void*>((address + kHugePage - 1) & ~(kHugePage - 1));
}

void TouchEvery(unsigned char* data, size_t step) {
    for (size_t offset = 0; offset < kSegmentBytes; offset += step)
        static_cast<volatile unsigned char*>(data)[offset] = 0;
}

enum class Way { firstTouch, populateWrite, collapse };

// Returns 0, or the errno of the advice that the kernel refused.
int Populate(Way way, unsigned char* data) {
    switch (way) {
        case Way::firstTouch:
            break;
        case Way::populateWrite:
            if (madvise(data, kSegmentBytes, MADV_POPULATE_WRITE) != 0) return errno;
            break;
        case Way::collapse:
            TouchEvery(data, kHugePage);
            if (madvise(data, kSegmentBytes, kMadvCollapse) != 0) return errno;
            break;
    }
    TouchEvery(data, kPage);  // what the other ways left out; cheap where a page is present
    return 0;
}

void BM_PagePopulation(benchmark::State& state, Way way) {
    double populateSeconds = 0, releaseSeconds = 0;
    for ([[maybe_unused]] auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point populated;
        {
            const Segment segment(way == Way::collapse ? HugePageAlignedAddress() : nullptr);
            if (segment.Data() == nullptr) {
                state.SkipWithError("no segment could be attached");
                return;
            }
            if (const int refused = Populate(way, segment.Data()); refused != 0) {
                state.SkipWithError(std::strerror(refused));
                return;
            }
            populated = std::chrono::steady_clock::now();
        }
        releaseSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - populated).count();
        const double seconds = std::chrono::duration<double>(populated - start).count();
        populateSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double gibibytes = static_cast<double>(state.iterations()) * kSegmentBytes / kGiB;
    state.counters["s/GiB"] = populateSeconds / gibibytes;
    state.counters["release s/GiB"] = releaseSeconds / gibibytes;
}

const bool registered = [] {
    for (const auto& [name, way] :
         {std::pair{"pages/first_touch", Way::firstTouch}, std::pair{"pages/populate_write", Way::populateWrite},
          std::pair{"pages/collapse_2mib", Way::collapse}})
        benchmark::RegisterBenchmark(name, BM_PagePopulation, way)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
