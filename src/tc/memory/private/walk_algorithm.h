// The walk test: rotating bit patterns in three thirds of the chunk's words, to exercise each data
// line alone, in a block beside its neighbours, and in every byte lane at once.
#pragma once

#include <cstddef>
#include <iterator>

#include "host/persist.h"
#include "memory/private/test_algorithm.h"
#include "memory/private/tested_words.h"

class WalkAlgorithm final : public Stored<WalkAlgorithm, TestAlgorithm> {
public:
    const char* GetRealClassName() const override { return "WalkAlgorithm"; }
    void TestChunk(void* chunk, size_t bytes) override;

    /// The three writing passes, each word read back as it is written, then the three verifying
    /// passes; between(n) runs after each pass n but the last.
    template <class Between>
    static void RunPasses(void* chunk, size_t bytes, Between&& between) {
        // The thirds are whole words, so that every word of the chunk is tested; the last third
        // takes the one or two words that the count leaves over.
        constexpr size_t kCount = std::size(kThirds);
        const size_t words = bytes / sizeof(Word);
        const size_t third = words / kCount;
        auto* start = static_cast<Word*>(chunk);
        int pass = 0;
        for (const bool write : {true, false}) {
            for (size_t i = 0; i < kCount; ++i) {
                const size_t length = i + 1 < kCount ? third : words - (kCount - 1) * third;
                WalkSomething(start + i * third, length * sizeof(Word), kThirds[i].startValue, kThirds[i].resetValue,
                              write);
                if (++pass < 2 * static_cast<int>(kCount)) between(pass);
            }
        }
    }

    /// One pass over bytes / 8 words from start: each holds the value before it rotated left by
    /// one bit, and after the word that holds resetValue comes startValue rotated.
    static void WalkSomething(void* start, size_t bytes, Word startValue, Word resetValue, bool write);

private:
    struct Third {
        Word startValue;
        Word resetValue;
    };
    static constexpr Third kThirds[] = {
        {0x00000001, 0x80000000},  // a walking one over the lower 32 lines
        {0xFFFFFFFE, 0x7FFFFFFF},  // a block of 31 ones rotating through all 64
        {0x01010101, 0x80808080},  // a walking one in each of the lower four bytes
    };
};
