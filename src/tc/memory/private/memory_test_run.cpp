// The memory pattern test's run: the tested range chunk by chunk, then the ECC errors that the
// firmware, the kernel or the memory controller logged meanwhile. Every chunk, the allocator and
// the ECC threshold are given back however the run ends.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/hardware_fault.h"
#include "framework/scope_exit.h"
#include "host/errors.h"
#include "host/hardware.h"
#include "host/text.h"
#include "host/timing.h"
#include "memory/dimm_records.h"
#include "memory/memory_test_component.h"
#include "memory/private/memory_error.h"
#include "memory/private/memory_test_framework.h"
#include "memory/private/tested_words.h"

namespace {

// Time for the firmware to take up the threshold of 1 before the patterns run; waited also where
// the threshold cannot be read, so that every run takes as long.
constexpr short kSettleMilliseconds = 4000;
// The progress is sent, and a cancellation seen, at every hundredth of the chunks.
constexpr uint64_t kProgressPoints = 100;

/// The integer percent of total that done is.
unsigned int PercentOf(uint64_t done, uint64_t total) {
    if (total == 0) return 100;
    return static_cast<unsigned int>(100.0 * static_cast<double>(done) / static_cast<double>(total));
}

/// The traces show a range position as the pointer that its low 32 bits would make.
const void* AsPointer(uint64_t position) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<uint32_t>(position)));
}

/// end × percent / 100, exactly and without overflow.
uint64_t PercentOfEnd(uint64_t end, int percent) {
    const auto share = static_cast<uint64_t>(percent);
    return end / 100 * share + end % 100 * share / 100;
}

struct TestedBytes {
    uint64_t walked;   // in chunks that were tested to their end
    uint64_t tested;   // of those, in whole 64-bit words: the algorithms leave a chunk's last few bytes
    uint64_t planned;  // of the range that the allocator prepared
};

/// One run's walk over the chunks of its range with the test's allocator and algorithm.
class ChunkWalk {
public:
    ChunkWalk(Test& test, Allocator& allocator, TestAlgorithm& algorithm)
        : mTest(test), mAllocator(allocator), mAlgorithm(algorithm) {}

    /// Opens the allocator on [start, end) and tests each chunk it hands out, until the range
    /// ends or a chunk cannot be had; closes the allocator however the walk ends.
    TestedBytes Run(uint64_t start, uint64_t end, size_t chunkSize) {
        mStart = start;
        uint64_t current = start, count = 0;
        mAllocator.Open(current, end, chunkSize, count);
        const ScopeExit close{[this] { mAllocator.Close(); }};
        const uint64_t first = current;
        mEnd = end;
        mChunkSize = chunkSize;
        dbgprintf("quenl line %d, ALLOCATOR OPENED, BEFORE LOOP... phyAddr = %p, endAddr = %p, chunkSize = 0x%08X\n",
                  __LINE__, AsPointer(current), AsPointer(end), static_cast<unsigned int>(chunkSize));

        TestedBytes bytes{0, 0, end > first ? end - first : 0};
        if (chunkSize == 0) return bytes;  // no chunk would ever move the walk on
        const uint64_t step = count / kProgressPoints;
        uint64_t sinceProgress = 0;
        for (; current < end; current += chunkSize) {
            const size_t size = static_cast<size_t>(std::min<uint64_t>(chunkSize, end - current));
            if (!TestChunk(current, size)) break;
            bytes.walked += size;
            bytes.tested += size - size % sizeof(Word);
            // After the chunk, so that the share sent counts it.
            if (sinceProgress > step) {
                ReportProgress(current + size - first, bytes.planned);
                sinceProgress = 0;
            } else {
                ++sinceProgress;
            }
        }
        // Where the system could no longer spare a chunk, the range ends there, as it would at an
        // end that Open lowered.
        if (const std::optional<uint64_t> shortened = mAllocator.ShortenedEnd())
            bytes.planned = std::min(bytes.planned, *shortened > first ? *shortened - first : 0);
        return bytes;
    }

private:
    /// False when the allocator has no chunk at current.
    bool TestChunk(uint64_t current, size_t size) {
        void* chunk = mAllocator.AllocateChunk(current, size);
        if (chunk == nullptr) {
            dbgprintf("quenl line %d,  We should be done now\n", __LINE__);
            return false;
        }
        const ScopeExit release{[this] { mAllocator.DeallocateChunk(); }};
        ++mChunkNumber;
        dbgprintf("quenl line %d,  loop %d: pretend address = %p, phyAddr = %p, readSize = %lu\n", __LINE__,
                  static_cast<int>(mChunkNumber), chunk, AsPointer(current), size);
        if (mChunkNumber == 100) dbgprintf("quenl line %d, 100\n", __LINE__);
        try {
            mAlgorithm.TestChunk(chunk, size);
        } catch (const MemoryError& error) {
            mAllocator.DumpPfn();
            AppendChunkToDetailsLog(chunk, current, size);
            MemoryTestComponent* component = GetMemoryTestComponent();
            if (component == nullptr) throw HardwareFault(error.GetKelError(nullptr, 0));
            throw HardwareFault(error.GetKelError(component->pMemDevices.data(), component->MemDeviceCount));
        }
        return true;
    }

    void ReportProgress(uint64_t done, uint64_t total) {
        mTest.SetProgress(PercentOf(done, total), 100);
        mTest.EndIfCanceled();
    }

    // Behind the mismatch's own entry: where the allocator put the range, and which chunk failed.
    void AppendChunkToDetailsLog(const void* chunk, uint64_t current, size_t size) const {
        AppendToDetailsLog(" allocator msg: \n" + strprintf(" %s\n", mAllocator.GetMessage().c_str()) +
                           strprintf(" startAddr = %p, endAddr(modified from allocator) = %p, chunkSize = 0x%08X\n",
                                     AsPointer(mStart), AsPointer(mEnd), static_cast<unsigned int>(mChunkSize)) +
                           strprintf(" loop %d: pretend address(from allocator) = %p, phyAddr = %p, readSize = %lu\n",
                                     static_cast<int>(mChunkNumber), chunk, AsPointer(current), size));
    }

    Test& mTest;
    Allocator& mAllocator;
    TestAlgorithm& mAlgorithm;
    uint64_t mStart = 0;
    uint64_t mEnd = 0;  // as the allocator left it
    size_t mChunkSize = 0;
    uint64_t mChunkNumber = 0;  // counts from 1
};

std::string TestedText(uint64_t tested, uint64_t requested) {
    return strprintf("%s %llu %s %llu %s", Translate("Tested").c_str(), static_cast<unsigned long long>(tested),
                     Translate("of").c_str(), static_cast<unsigned long long>(requested), Translate("bytes").c_str());
}

// The end lies beyond the start as the device's limits stand, but a coverage below 100 percent
// can bring it down to the start or below. A range shorter than one word is as empty: the
// algorithms test whole words, and would test nothing in it.
void RequireRange(uint64_t start, uint64_t end) {
    if (end > start && end - start >= sizeof(Word)) return;
    throw KelError(
        "Invalid parameters",
        strprintf("%s 0x%llx, %s 0x%llx", Translate("Start address").c_str(), static_cast<unsigned long long>(start),
                  Translate("End address").c_str(), static_cast<unsigned long long>(end)),
        "");
}

}  // namespace

bool MemoryTestFramework::DoRun(const XmlObject&) {
    if (mpAllocator == nullptr || mpAlgorithm == nullptr) throw KelError("Internal Error, Device not created", "", "");
    MakeDecoder();

    // The coverage scales the end address itself, not the distance from the start.
    const uint64_t start = mStartAddressParm.GetValue();
    const uint64_t end = PercentOfEnd(mEndAddressParm.GetValue(), mPctTestCoverageParm.GetValue());
    RequireRange(start, end);
    const auto chunkSize = static_cast<size_t>(static_cast<unsigned int>(mChunkSizeParm.GetValue()));
    mLastPercent = 0;

    mCountsAtStart = MemoryErrorCounts::Read();
    const ScopeExit restore{[this] { RestoreThreashold(); }};
    SetThreasholdToOne();
    const TestedBytes bytes = ChunkWalk(*this, *mpAllocator, *mpAlgorithm).Run(start, end, chunkSize);
    CheckForErrors();
    // Lowering the end to what the system can spare is the allocator's to decide; a range that
    // it prepared and then could not hand out, or no memory at all, is not a pass.
    if (bytes.tested == 0 || bytes.walked < bytes.planned)
        throw KelError("Memory allocation", TestedText(bytes.tested, end - start), "");
    output << TestedText(bytes.tested, end - start);
    if (bytes.planned < end - start)
        output << " " << Translate("(the free memory less 512 MiB)");
    else if (bytes.tested < end - start)
        output << " " << Translate("(whole 64-bit words only)");
    return true;
}

// A threshold of 1 has the firmware log every corrected error of the run, not only repeated ones.
void MemoryTestFramework::SetThreasholdToOne() {
    mEccThresholdRead = false;  // a read that fails leaves nothing to restore
    mEccThresholdRead = dvmVornGetEccThreshold(&mSavedEccThreshold);
    if (mEccThresholdRead) dvmVornSetEccThreshold(1);
    SleepMS(kSettleMilliseconds);
}

void MemoryTestFramework::RestoreThreashold() {
    if (mEccThresholdRead) dvmVornSetEccThreshold(mSavedEccThreshold);
}

// Only what was counted during the run is the run's: an error counted before it, however long
// ago, is the ECC test's to report, and would fail every later run. The counts come first; the
// memory controller's log is asked only when they hold nothing, and names DIMM
// MemEcc::kUnknownDimm where it cannot tell the DIMM.
void MemoryTestFramework::CheckForErrors() {
    const std::optional<MemoryErrorCounts> counts = MemoryErrorCounts::Read();
    const bool countsCompared = counts && mCountsAtStart;
    std::optional<LoggedMemoryError> failing;
    if (countsCompared) failing = counts->Since(*mCountsAtStart).FirstError(DimmRecords());
    if (!failing && mpMemEcc != nullptr) failing = ControllerError(*mpMemEcc);
    if (failing) throw HardwareFault(KelError(failing->Title(), failing->Place(" ", " - ", DimmRecords()), ""));
    if (!mpAlgorithm->ComparesData() && !countsCompared && !MemEcc::KnowsController()) throw NoErrorSourceRead();
}

void MemoryTestFramework::UpdateProgress(unsigned long long current, unsigned long long start, unsigned long long end) {
    const unsigned int percent = PercentOf(current - start, end - start);
    if (percent == mLastPercent) return;
    mLastPercent = percent;
    SetProgress(percent, 100);
    EndIfCanceled();
}
