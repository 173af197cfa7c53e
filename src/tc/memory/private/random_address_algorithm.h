// The random address test: a seeded pseudo-random value in every word of the chunk, each word
// checked to be still zero just before it is written, so that a write that reached another
// address shows; then the same sequence again to verify the words and clear them; with
// "invertData" both passes once more with every bit inverted.
#pragma once

#include <vector>

#include "framework/numeric_parameter.h"
#include "framework/parameter.h"
#include "host/persist.h"
#include "memory/private/random_number_generator.h"
#include "memory/private/test_algorithm.h"
#include "memory/private/tested_words.h"

class RandomAddressAlgorithm final : public Stored<RandomAddressAlgorithm, TestAlgorithm> {
public:
    RandomAddressAlgorithm() = default;
    // Nothing is copied: the parameters are declared again before every run, and the generator is
    // seeded at the start of every pass.
    RandomAddressAlgorithm(const RandomAddressAlgorithm&) : Stored() {}
    RandomAddressAlgorithm& operator=(const RandomAddressAlgorithm&);

    const char* GetRealClassName() const override { return "RandomAddressAlgorithm"; }
    void TestChunk(void* chunk, size_t bytes) override;
    std::vector<Parameter*> GetParameterList() override;

    virtual void SetRandomSeed(unsigned long long seed) { mGenerator.SetSeed(seed); }
    virtual unsigned long long GetRandomNumber(unsigned long long range) { return mGenerator.GetRandomNumber(range); }

    /// The zero fill as pass 0, the writing and the verifying pass, and with "invertData" both
    /// again inverted; between(n) runs after each pass n but the last.
    template <class Between>
    void RunPasses(void* chunk, size_t bytes, Between&& between) {
        const auto seed = static_cast<unsigned long long>(mSeedParm.GetValue());
        auto* words = static_cast<Word*>(chunk);
        const unsigned long long count = bytes / sizeof(Word);
        FillWithZeros(chunk, bytes);
        between(0);
        WriteAndVerity(seed, words, count, true, false);
        between(1);
        WriteAndVerity(seed, words, count, false, false);
        if (!mInvertDataParm.GetValue()) return;
        between(2);
        WriteAndVerity(seed, words, count, true, true);
        between(3);
        WriteAndVerity(seed, words, count, false, true);
    }

    /// One pass over count words in ascending order: writing (each word must still be zero) or
    /// verifying (each word is cleared behind its check).
    void WriteAndVerity(unsigned long long seed, Word* words, unsigned long long count, bool write, bool invert);

private:
    void WriteWords(Word* words, unsigned long long count, bool invert, unsigned long long seed);
    void VerifyWords(Word* words, unsigned long long count, bool invert, unsigned long long seed);

    NumericParameter<unsigned long long> mStepStartParm;
    NumericParameter<unsigned long long> mStepEndParm;
    NumericParameter<unsigned long long> mSkipParm;
    NumericParameter<int> mSeedParm;
    BooleanParameter mInvertDataParm;
    RandomNumberGenerator mGenerator;
};
