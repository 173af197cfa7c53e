// The memory pattern test's construction, copies, stored form and parameters.
#include "memory/private/memory_test_framework.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "host/errors.h"
#include "host/text.h"
#include "memory/memory_test_component.h"
#include "memory/memxml.h"
#include "memory/total_memory_device.h"

namespace {

// The largest chunk that a run accepts. The default and the minimum derived from the cache stay
// within it, so that a run without a chunk size is never refused.
constexpr uint64_t kLargestChunk = uint64_t{1} << 30;
constexpr uint64_t kLargestChunkMiB = kLargestChunk >> 20;
constexpr char kLargestChunkText[] = "1G";
// A chunk spans at least one cache, and by default four, so that the patterns reach the memory
// rather than stay in the cache.
constexpr uint64_t kCachesPerChunk = 4;

/// A fresh copy of an owned object of the test, or null for null.
template <class T>
std::unique_ptr<T> CopyOf(const T* object) {
    return std::unique_ptr<T>(object != nullptr ? static_cast<T*>(object->CreateCopy()) : nullptr);
}

}  // namespace

ClassRegistrar<MemoryTestFramework> MemoryTestFrameworkClassRegistrar;

MemoryTestFramework::MemoryTestFramework() {
    quick = complete = singleThread = fieldtest = true;
}

MemoryTestFramework::MemoryTestFramework(const std::string& name, std::string caption, std::string description,
                                         TotalMemoryDevice* device, Allocator* allocator, TestAlgorithm* algorithm)
    : Stored(name, device), mpAllocator(allocator), mpAlgorithm(algorithm) {
    this->caption = std::move(caption);
    this->description = std::move(description);
    // A random address pass over the whole memory takes too long for a quick diagnosis.
    quick = this->name != memxml::randomAddressTest;
    complete = singleThread = fieldtest = true;
    MakeDecoder();
}

// A test restored from a state file, or made before the component, has no decoder yet; it makes
// one at its first run, since it needs one as much as a new test.
void MemoryTestFramework::MakeDecoder() {
    if (mpMemEcc != nullptr) return;
    auto* memory = dynamic_cast<TotalMemoryDevice*>(device);
    MemoryTestComponent* component = GetMemoryTestComponent();
    if (memory == nullptr || component == nullptr) return;
    mpMemEcc = new MemEcc(component->pMemDevices.data(), component->MemDeviceCount, memory);
}

// A copy tests with an allocator and an algorithm of its own, and makes its own decoder when it
// first runs, so that no object belongs to two tests.
MemoryTestFramework::MemoryTestFramework(const MemoryTestFramework& other) : Stored(other) {
    std::unique_ptr<Allocator> allocator = CopyOf(other.mpAllocator);
    mpAlgorithm = CopyOf(other.mpAlgorithm).release();
    mpAllocator = allocator.release();
}

MemoryTestFramework& MemoryTestFramework::operator=(const MemoryTestFramework& other) {
    if (this == &other) return *this;
    std::unique_ptr<Allocator> allocator = CopyOf(other.mpAllocator);
    std::unique_ptr<TestAlgorithm> algorithm = CopyOf(other.mpAlgorithm);
    Test::operator=(other);
    delete mpAllocator;
    mpAllocator = allocator.release();
    delete mpAlgorithm;
    mpAlgorithm = algorithm.release();
    delete mpMemEcc;
    mpMemEcc = nullptr;
    return *this;
}

MemoryTestFramework::~MemoryTestFramework() {
    delete mpMemEcc;
    delete mpAllocator;
    delete mpAlgorithm;
}

// The parameters are declared again before every run, and the decoder, the saved threshold and
// the last percent belong to a run: only the allocator and the algorithm are kept.
void MemoryTestFramework::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Test::ReadAndWrite(stream, dir, 0);
    if (dir == load) {
        delete mpAllocator;
        mpAllocator = nullptr;
        delete mpAlgorithm;
        mpAlgorithm = nullptr;
    }
    Transfer(stream, dir, mpAllocator, mpAlgorithm);
}

void MemoryTestFramework::SetParameters() {
    auto* memory = dynamic_cast<TotalMemoryDevice*>(device);
    if (memory == nullptr) throw KelError("Internal Error, Device not created", "", "");
    const uint64_t cache = memory->mMaxCacheSize;  // bytes
    dbgprintf("quenl line %d, Cache size %llu\n", __LINE__, static_cast<unsigned long long>(cache));

    const std::string& start = memory->mStartAddress;
    const std::string& end = memory->mEndAddress;
    mStartAddressParm.Set(memxml::startAddress, Translate("Start address"), Translate("Start address of test"), start,
                          start, end);
    AddParameter(&mStartAddressParm);
    mEndAddressParm.Set(memxml::endAddress, Translate("End address"), Translate("End address of test"), end, start,
                        end);
    AddParameter(&mEndAddressParm);
    mPctTestCoverageParm.Set(memxml::percentMemoryTestCoverage, Translate("Percent of Memory Tested"),
                             Translate("Percent of Total Available Memory To Be Tested"), 100, 1, 100);
    AddParameter(&mPctTestCoverageParm);

    const uint64_t defaultMiB = std::clamp<uint64_t>((cache * kCachesPerChunk) >> 20, 1, kLargestChunkMiB);
    const uint64_t minimum = std::clamp<uint64_t>(cache, 1, kLargestChunk);
    mChunkSizeParm.Set(memxml::chunkSize, Translate("Size of each block to test"),
                       Translate("Size of each block to test.  Must be a multiple of the page size (4K)"),
                       strprintf("%lluM", static_cast<unsigned long long>(defaultMiB)),
                       strprintf("%llu", static_cast<unsigned long long>(minimum)), kLargestChunkText);
    AddParameter(&mChunkSizeParm);

    if (mpAlgorithm == nullptr) return;
    for (Parameter* parameter : mpAlgorithm->GetParameterList()) AddParameter(parameter);
}
