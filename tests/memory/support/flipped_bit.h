// The address test, with another process flipping one bit of its first chunk through the segment
// between the writing and the checking pass.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "host/hardware.h"
#include "memory/private/address_algorithm.h"
#include "memory/private/tested_words.h"

class FlippedByAnotherProcess : public Stored<FlippedByAnotherProcess, TestAlgorithm> {
public:
    static constexpr size_t kWord = 1000;
    static constexpr Word kBit = Word{1} << 40;

    const char* GetRealClassName() const override { return "FlippedByAnotherProcess"; }
    void TestChunk(void* chunk, size_t bytes) override {
        auto* words = static_cast<Word*>(chunk);
        const bool first = flipped == nullptr;
        if (first) {
            flipped = &words[kWord];
            physical = GetPhysicalAddressFromVirtual(flipped);
        }
        AddressAlgorithm::RunPasses(chunk, bytes, [&](int) {
            if (first) FlipInChild(&words[kWord]);
        });
    }

    Word* flipped = nullptr;
    uint64_t physical = 0;  // while the chunk was attached

private:
    static void FlipInChild(Word* word) {
        const pid_t child = fork();
        if (child == 0) {
            StoreWord(word, LoadWord(word) ^ kBit);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
};
