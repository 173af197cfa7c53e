#include "memory/private/random_address_algorithm.h"

#include <fcntl.h>
#include <stdio.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/files.h"
#include "host/hardware.h"
#include "host/text.h"
#include "memory/memxml.h"
#include "memory/private/memory_error.h"

ClassRegistrar<RandomAddressAlgorithm> RandomAddressAlgorithmClassRegistrar;

namespace {

constexpr char kDumpFile[] = "memorydump.txt";  // in the working directory
constexpr unsigned long long kDumpWordsPerLine = 8;
// The zero check lists the non-zero words after the failing one; a broken address line can make
// millions of them, and the list has to fit in memory beside the tested range.
constexpr unsigned long long kMostListedWords = 1024;
constexpr int kLastSeed = 1759;  // the generator repeats its sequences after 1760 seeds
constexpr char kDefaultStep[] = "4M";

unsigned int Low32(unsigned long long value) {
    return static_cast<unsigned int>(value);
}

// The generator's number for the whole 64-bit range, GetRandomNumber(~0ULL), is (output << 32) + 1:
// the fraction that Generate hands out with its lowest bit set. So a pass makes each word from its
// fraction with one exclusive or, and without the double arithmetic.
Word PassMask(bool invert) {
    return invert ? ~Word{1} : Word{1};
}

void DumpChunk(const Word* words, unsigned long long count) {
    host::NamedFile dump = host::OpenForWriting(kDumpFile, O_WRONLY | O_CREAT | O_TRUNC);
    if (!dump) return;  // the failure is reported without its dump
    const std::unique_ptr<FILE, int (*)(FILE*)> file(fdopen(dump.file.Get(), "w"), &std::fclose);
    if (!file) return;
    dump.file.Release();  // the stream closes it now
    for (unsigned long long j = 0; j < count; ++j) {
        if (j % kDumpWordsPerLine == 0) std::fprintf(file.get(), "%06llx:", j);
        std::fprintf(file.get(), "%08x ", Low32(LoadWord(&words[j])));
        if (j % kDumpWordsPerLine == kDumpWordsPerLine - 1) std::fputc('\n', file.get());
    }
}

std::string NonZeroWords(const Word* words, unsigned long long from, unsigned long long count) {
    std::string list = " Zero Check:: ";
    unsigned long long found = 0;
    for (unsigned long long k = from; k < count; ++k) {
        const Word value = LoadWord(&words[k]);
        if (value != 0 && found++ < kMostListedWords) list += strprintf("%llx-%x ", k, Low32(value));
    }
    if (found > kMostListedWords) list += strprintf("and %llu more", found - kMostListedWords);
    return list;
}

[[noreturn, gnu::cold, gnu::noinline]] void FailZeroCheck(const Word* words, unsigned long long count,
                                                          unsigned long long index, Word expected, Word actual,
                                                          bool invert) {
    DumpChunk(words, count);
    const auto physicalStart = static_cast<uintptr_t>(GetPhysicalAddressFromVirtual(words));
    const std::string message =
        strprintf(
            "error from Random Address algorithm\n[checkfor0] index: orderArray[%llx]=%llx, Expected number: "
            "%x, actual number %x start value from memory %x physical start of chunk %p %s\n",
            index, index, Low32(expected), Low32(actual), Low32(LoadWord(&words[0])),
            reinterpret_cast<void*>(physicalStart), invert ? "writing inverted data" : "writing plain data") +
        NonZeroWords(words, index, count);
    dbgprintf("quenl line %d, %s", __LINE__, message.c_str());
    throw MemoryError(const_cast<Word*>(&words[index]), expected, actual, message, kCompareMismatch);
}

[[noreturn, gnu::cold, gnu::noinline]] void FailVerify(const Word* word, unsigned long long index, Word expected,
                                                       Word actual, unsigned long long seed) {
    const std::string message = strprintf(
        "error from Random Address algorithm\n[actvsexp] index: orderArray[%llx]=%llx, Expected number: %x, "
        "actual number %x\n",
        index, index, Low32(expected), Low32(actual));
    dbgprintf("quenl line %d, %s", __LINE__, message.c_str());
    throw MemoryError(const_cast<Word*>(word), expected, actual, message, seed);
}

}  // namespace

RandomAddressAlgorithm& RandomAddressAlgorithm::operator=(const RandomAddressAlgorithm&) {
    mStepStartParm = {};
    mStepEndParm = {};
    mSkipParm = {};
    mSeedParm = {};
    mInvertDataParm = {};
    mGenerator = {};
    return *this;
}

std::vector<Parameter*> RandomAddressAlgorithm::GetParameterList() {
    // The block and skip sizes are declared and range-checked like any parameter, but the test
    // visits every word in ascending order and reads neither.
    const std::string blockDescription =
        Translate("Size of each block to test.  Must be a multiple of the page size (4K)");
    mStepStartParm.Set(memxml::stepStart, Translate("Block step value start"), blockDescription, kDefaultStep, "0",
                       "0");
    mStepEndParm.Set(memxml::stepEnd, Translate("Block step value end"), blockDescription, kDefaultStep, "0", "0");
    mSkipParm.Set(memxml::skip, Translate("Skip value"), Translate("Skip size increment"), kDefaultStep, "0", "0");
    mSeedParm.Set(memxml::seed, Translate("Random number seed"),
                  Translate("Seed used to initialized the random number generator"), 0, 0, kLastSeed);
    mInvertDataParm.Set(memxml::invertData, Translate("Invert data"),
                        Translate("Causes data to be inverted for Random Address Test"), false);
    return {&mStepStartParm, &mStepEndParm, &mSkipParm, &mSeedParm, &mInvertDataParm};
}

void RandomAddressAlgorithm::TestChunk(void* chunk, size_t bytes) {
    RunPasses(chunk, bytes, [](int) {});
}

void RandomAddressAlgorithm::WriteAndVerity(unsigned long long seed, Word* words, unsigned long long count, bool write,
                                            bool invert) {
    SetRandomSeed(seed);  // every pass of the chunk makes the same sequence
    if (write)
        WriteWords(words, count, invert, seed);
    else
        VerifyWords(words, count, invert, seed);
}

void RandomAddressAlgorithm::WriteWords(Word* words, unsigned long long count, bool invert, unsigned long long seed) {
    const Word mask = PassMask(invert);
    unsigned long long done = 0;
    mGenerator.Generate(count, [&](const unsigned long long* fractions, size_t span) {
        Word* const spanWords = words + done;
        // Four words a round, since the loop's own counting is a fair share of what a word costs.
#pragma GCC unroll 4
        for (size_t i = 0; i < span; ++i) {
            const Word value = fractions[i] ^ mask;
            const Word old = LoadWord(&spanWords[i]);
            if (old != 0) [[unlikely]]
                FailZeroCheck(words, count, done + i, value, old, invert);
            StoreWord(&spanWords[i], value);
            const Word read = LoadWord(&spanWords[i]);
            if (read != value) [[unlikely]]
                FailVerify(&spanWords[i], done + i, value, read, seed);
        }
        done += span;
    });
}

void RandomAddressAlgorithm::VerifyWords(Word* words, unsigned long long count, bool invert, unsigned long long seed) {
    const Word mask = PassMask(invert);
    unsigned long long done = 0;
    mGenerator.Generate(count, [&](const unsigned long long* fractions, size_t span) {
        Word* const spanWords = words + done;
#pragma GCC unroll 4
        for (size_t i = 0; i < span; ++i) {
            const Word value = fractions[i] ^ mask;
            const Word read = LoadWord(&spanWords[i]);
            if (read != value) [[unlikely]]
                FailVerify(&spanWords[i], done + i, value, read, seed);
            StoreWord(&spanWords[i], Word{0});
        }
        done += span;
    });
}
