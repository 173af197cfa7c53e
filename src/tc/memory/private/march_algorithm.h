// The march test: six passes up and down the chunk, each reading every word against the value the
// pass before left there and writing the opposite one at once, so that a cell that does not make
// a transition, or that one of its neighbours' transitions disturbs, is read with the wrong value.
#pragma once

#include "host/persist.h"
#include "memory/private/test_algorithm.h"
#include "memory/private/tested_words.h"

class MarchAlgorithm final : public Stored<MarchAlgorithm, TestAlgorithm> {
public:
    const char* GetRealClassName() const override { return "MarchAlgorithm"; }
    void TestChunk(void* chunk, size_t bytes) override;

    /// The zero fill as pass 0 and the six marches; between(n) runs after each pass n but the last.
    template <class Between>
    static void RunPasses(void* chunk, size_t bytes, Between&& between) {
        FillWithZeros(chunk, bytes);
        between(0);
        auto* words = static_cast<Word*>(chunk);
        for (int pass = 1; pass <= kPassCount; ++pass) {
            const March& march = kMarches[pass - 1];
            if (march.ascending)
                VerifyAndWriteChunk(words, bytes, march.expected, march.written);
            else
                VerifyAndWriteChunkBackwards(words, bytes, march.expected, march.written);
            if (pass < kPassCount) between(pass);
        }
    }

    /// Word 0 up to the last whole word of bytes: each is read, compared and given its new value.
    static void VerifyAndWriteChunk(Word* words, size_t bytes, Word expected, Word written);
    /// The same from the last whole word down to word 0.
    static void VerifyAndWriteChunkBackwards(Word* words, size_t bytes, Word expected, Word written);

private:
    // Every bit of a word takes both values, so that each of the 64 is seen stuck at either.
    static constexpr Word kOnes = ~Word{0};
    struct March {
        bool ascending;
        Word expected;
        Word written;
    };
    static constexpr int kPassCount = 6;
    static constexpr March kMarches[kPassCount] = {
        {true, 0, kOnes}, {true, kOnes, 0}, {true, 0, kOnes}, {false, kOnes, 0}, {false, 0, kOnes}, {false, kOnes, 0},
    };
};
