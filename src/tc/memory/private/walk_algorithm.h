// The walk test: rotating bit patterns in three thirds of the chunk, to exercise each data line
// alone, in a block beside its neighbours, and in every byte lane at once.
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
        // A third need not be a whole number of words, so the second and third may start unaligned.
        const size_t third = bytes / 3;
        auto* start = static_cast<std::byte*>(chunk);
        int pass = 0;
        for (const bool write : {true, false}) {
            for (size_t i = 0; i < std::size(kThirds); ++i) {
                WalkSomething(start + i * third, third, kThirds[i].startValue, kThirds[i].resetValue, write);
                if (++pass < 2 * static_cast<int>(std::size(kThirds))) between(pass);
            }
        }
    }

    /// One pass over bytes / 8 words from the byte address start: each holds the value before it
    /// rotated left by one bit, and after the word that holds resetValue comes startValue rotated.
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
