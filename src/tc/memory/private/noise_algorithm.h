// The noise test: from both ends of the chunk inwards, each pair of mirrored words gets the lower
// word's address and that address's complement, so that every data line toggles between the two
// accesses of a pair and the address lines switch from one end of the chunk to the other. The
// middle word of an odd count is its own mirror, and holds its own address as the lower half does.
#pragma once

#include "host/persist.h"
#include "memory/private/test_algorithm.h"
#include "memory/private/tested_words.h"

class NoiseAlgorithm final : public Stored<NoiseAlgorithm, TestAlgorithm> {
public:
    const char* GetRealClassName() const override { return "NoiseAlgorithm"; }
    void TestChunk(void* chunk, size_t bytes) override;

    /// The writing pass, then between(1), then the verifying pass.
    template <class Between>
    static void RunPasses(void* chunk, size_t bytes, Between&& between) {
        const size_t count = bytes / sizeof(Word);
        if (count == 0) return;
        auto* low = static_cast<Word*>(chunk);
        Word* high = low + (count - 1);
        ButterflyEffect(low, high, true);
        between(1);
        ButterflyEffect(low, high, false);
    }

    /// Over the pairs from low and high inwards while low is below high, then over the word where
    /// they meet, if they do.
    static void ButterflyEffect(Word* low, Word* high, bool write);
};
