// Each algorithm over a pre-faulted buffer, timed beside the bare volatile loop of its accesses:
// seconds per GiB for both, and their ratio.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "bare_loops.h"
#include "memory/private/address_algorithm.h"
#include "memory/private/march_algorithm.h"
#include "memory/private/noise_algorithm.h"
#include "memory/private/random_address_algorithm.h"
#include "memory/private/sequential_read_algorithm.h"
#include "memory/private/walk_algorithm.h"

namespace {

constexpr size_t kGiB = size_t{1} << 30;
// 256 MiB holds a whole number of 4-byte and 8-byte words, so the bare loops leave no tail
// untouched.
constexpr size_t kBufferBytes = 256 << 20;  // far beyond the caches

/// The tested buffer, faulted in before any timing, shared by all the algorithms.
class Buffer {
public:
    Buffer() {
        mData = mmap(nullptr, kBufferBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // When this throws, the destructor does not run, so munmap never sees MAP_FAILED.
        if (mData == MAP_FAILED) throw std::runtime_error("no memory for the benchmark buffer");
        // The write gives each page memory of its own; a read alone could leave them all on the
        // kernel's shared zero page.
        std::memset(mData, 0, kBufferBytes);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { munmap(mData, kBufferBytes); }

    void* Data() const { return mData; }

private:
    void* mData;
};

Buffer& TheBuffer() {
    // Built at the first call, which BM_Algorithm makes before its timed loop.
    static Buffer buffer;
    return buffer;
}

template <class Run>
double Seconds(Run&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Algorithm>
void BM_Algorithm(benchmark::State& state, void (*bareLoop)(void*, size_t)) {
    Algorithm algorithm;
    algorithm.GetParameterList();  // the random test's parameters at their defaults
    void* const data = TheBuffer().Data();
    double algorithmSeconds = 0, bareSeconds = 0;
    bool bareFirst = true;  // alternately, so that neither always finds the other's traces
    for (auto _ : state) {
        // Runs once per iteration, before or after the algorithm; its time goes to the counters
        // only.
        const auto bare = [&] { bareSeconds += Seconds([&] { bareLoop(data, kBufferBytes); }); };
        if (bareFirst) bare();
        const double seconds = Seconds([&] { algorithm.TestChunk(data, kBufferBytes); });
        if (!bareFirst) bare();
        bareFirst = !bareFirst;
        algorithmSeconds += seconds;
        // The manual time is the algorithm's alone; wall time would include the bare loop too.
        state.SetIterationTime(seconds);
    }
    // The cast makes the whole expression floating point: 8 iterations give 8 * 256 MiB / 1 GiB =
    // 2.0.
    const double gibibytes = static_cast<double>(state.iterations()) * kBufferBytes / kGiB;
    state.counters["s/GiB"] = algorithmSeconds / gibibytes;
    state.counters["bare s/GiB"] = bareSeconds / gibibytes;
    // Both sums cover the same number of passes, so the sizes cancel.
    state.counters["ratio"] = algorithmSeconds / bareSeconds;
}

template <class Algorithm>
void Register(const char* name, void (*bareLoop)(void*, size_t)) {
    benchmark::RegisterBenchmark(name, BM_Algorithm<Algorithm>, bareLoop)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// Its initializer runs before main, so the benchmarks are registered by the time the library looks
// for them.
const bool registered = [] {
    Register<AddressAlgorithm>("algorithm/address", bare::Address);
    Register<SequentialReadAlgorithm>("algorithm/read", bare::Read);
    Register<NoiseAlgorithm>("algorithm/noise", bare::Noise);
    Register<WalkAlgorithm>("algorithm/walk", bare::Walk);
    Register<MarchAlgorithm>("algorithm/march", bare::March);
    Register<RandomAddressAlgorithm>("algorithm/random", bare::Random);
    // The same algorithm against a yardstick that also generates its values; the two bare times
    // differ by the generator's cost.
    Register<RandomAddressAlgorithm>("algorithm/random/bare_with_generator", bare::RandomWithGenerator);
    return true;
}();

}  // namespace
