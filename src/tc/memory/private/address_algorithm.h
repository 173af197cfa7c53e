// The address test: every word holds its own virtual address, so that two addresses that reach
// one cell, or an address line that does not switch, leave a word holding another's address.
#pragma once

#include "host/persist.h"
#include "memory/private/test_algorithm.h"
#include "memory/private/tested_words.h"

class AddressAlgorithm final : public Stored<AddressAlgorithm, TestAlgorithm> {
public:
    const char* GetRealClassName() const override { return "AddressAlgorithm"; }
    void TestChunk(void* chunk, size_t bytes) override;

    /// The writing pass, then between(1), then the checking pass.
    template <class Between>
    static void RunPasses(void* chunk, size_t bytes, Between&& between) {
        auto* words = static_cast<Word*>(chunk);
        const size_t count = bytes / sizeof(Word);
        WriteAddresses(words, count);
        between(1);
        CheckAddresses(words, count);
    }

    static void WriteAddresses(Word* words, size_t count);
    static void CheckAddresses(const Word* words, size_t count);
};
