// Each comparing algorithm catches a fault planted between its write and its read of a word, and
// reports that word with the value it wrote and the value it read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "memory/private/address_algorithm.h"
#include "memory/private/march_algorithm.h"
#include "memory/private/memory_error.h"
#include "memory/private/noise_algorithm.h"
#include "memory/private/random_address_algorithm.h"
#include "memory/private/walk_algorithm.h"
#include "memory/support/chunk_bench.h"

namespace {

using chunk_bench::AlgorithmTest;
using chunk_bench::CaughtError;
using chunk_bench::Chunk;

using Between = std::function<void(int)>;
using Passes = std::function<void(void* chunk, size_t bytes, const Between& between)>;

template <class Algorithm>
Passes PassesOf() {
    return [](void* chunk, size_t bytes, const Between& between) { Algorithm::RunPasses(chunk, bytes, between); };
}

/// The random address algorithm with its seed and inversion set as a run command would.
Passes RandomPasses(const char* seed, const char* invert) {
    auto algorithm = std::make_shared<RandomAddressAlgorithm>();
    for (Parameter* parameter : algorithm->GetParameterList()) {
        if (parameter->GetName() == "seed") parameter->SetValue(seed);
        if (parameter->GetName() == "invertData") parameter->SetValue(invert);
    }
    return
        [algorithm](void* chunk, size_t bytes, const Between& between) { algorithm->RunPasses(chunk, bytes, between); };
}

std::string DetailsLog() {
    std::ostringstream text;
    text << std::ifstream(dbgfilename).rdbuf();
    return text.str();
}

constexpr size_t kWord = sizeof(Word);
constexpr size_t kMebibyte = 1 << 20;
constexpr size_t kWalkThird = kMebibyte / kWord / 3 * kWord;  // bytes: 43690 words

TEST_F(AlgorithmTest, EachComparingAlgorithmReportsAWordChangedBetweenItsWriteAndItsRead) {
    const struct {
        const char* name;
        Passes passes;
        size_t bytes;
        int afterPass;
        size_t offset;  // of the changed word in the chunk
        Word mask;      // the bits that change
        unsigned long long seed;
        const char* errorType;
        const char* description;
    } cases[] = {
        {"address", PassesOf<AddressAlgorithm>(), 100 * kWord + 4, 1, 37 * kWord, Word{1} << 20, 0,
         "Memory compare mismatch", "error from Address Algorithm\n"},
        // Pass 1 leaves all ones, which pass 2 reads upwards; pass 4 reads downwards.
        {"march, ascending", PassesOf<MarchAlgorithm>(), 64 * kWord, 1, 5 * kWord, Word{1} << 45, 0,
         "Memory compare mismatch", "error from March Algorithm\n"},
        {"march, descending", PassesOf<MarchAlgorithm>(), 64 * kWord, 3, 60 * kWord, Word{1}, 0,
         "Memory compare mismatch", "error from March Algorithm\n"},
        {"walk, first third", PassesOf<WalkAlgorithm>(), kMebibyte, 1, 9 * kWord, 0x1000, 0, "Memory compare mismatch",
         "error from Walk algorithm\n"},
        {"walk, second third", PassesOf<WalkAlgorithm>(), kMebibyte, 4, kWalkThird + 70 * kWord, Word{1} << 50, 0,
         "Memory compare mismatch", "error from Walk algorithm\n"},
        {"walk, third third", PassesOf<WalkAlgorithm>(), kMebibyte, 3, 2 * kWalkThird + 43689 * kWord, Word{1} << 2, 0,
         "Memory compare mismatch", "error from Walk algorithm\n"},
        {"noise, low word", PassesOf<NoiseAlgorithm>(), 10 * kWord, 1, 2 * kWord, Word{1} << 33, 0,
         "Memory compare mismatch", "error from Noise Algorithm\n"},
        {"noise, high word", PassesOf<NoiseAlgorithm>(), 10 * kWord, 1, 7 * kWord, Word{1} << 7, 0,
         "Memory compare mismatch", "error from Noise Algorithm\n"},
        // The verifying passes throw with the seed, and without a type text.
        {"random", RandomPasses("7", "0"), 32 * kWord, 1, 6 * kWord, Word{1} << 63, 7, "",
         "error from Random Address algorithm\n[actvsexp] index: orderArray[6]=6, Expected number: 1, actual "
         "number 1\n"},
        // Word 17, which the message shows in hexadecimal.
        {"random, inverted", RandomPasses("1759", "1"), 32 * kWord, 3, 17 * kWord, Word{1}, 1759, "",
         "error from Random Address algorithm\n[actvsexp] index: orderArray[11]=11, Expected number: fffffffe, "
         "actual number ffffffff\n"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        std::filesystem::remove(dbgfilename);
        const Chunk chunk(each.bytes);
        Word written = 0;
        const auto error = CaughtError([&] {
            each.passes(chunk.Data(), each.bytes, [&](int pass) {
                if (pass == each.afterPass) written = chunk.FlipAt(each.offset, each.mask);
            });
        });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->physicalAddress, AddressOf(chunk.At(each.offset)));
        EXPECT_EQ(error->expected, written);
        EXPECT_EQ(error->actual, written ^ each.mask);
        EXPECT_EQ(error->seed, each.seed);
        EXPECT_EQ(error->errorType, each.errorType);
        EXPECT_NE(DetailsLog().find(each.description), std::string::npos) << DetailsLog();
        EXPECT_TRUE(chunk.GuardIntact());
    }
}

// What a run counts as tested is every whole word of its chunks: each must be compared, the middle
// word of an odd count and the words that a split into thirds leaves over among them.
TEST_F(AlgorithmTest, EachComparingAlgorithmComparesEveryWholeWordOfTheChunk) {
    const struct {
        const char* name;
        Passes passes;
        int afterPass;  // the last pass that writes every word before one reads it again
    } algorithms[] = {
        {"address", PassesOf<AddressAlgorithm>(), 1}, {"march", PassesOf<MarchAlgorithm>(), 0},
        {"walk", PassesOf<WalkAlgorithm>(), 3},       {"noise", PassesOf<NoiseAlgorithm>(), 1},
        {"random", RandomPasses("0", "0"), 1},
    };
    const Word mask = Word{1} | Word{1} << 63;  // in the word's first and last byte
    for (const auto& algorithm : algorithms) {
        for (const size_t words : {1, 2, 3, 4, 5, 7, 11}) {
            for (size_t word = 0; word < words; ++word) {
                SCOPED_TRACE(std::string(algorithm.name) + ": word " + std::to_string(word) + " of " +
                             std::to_string(words));
                const Chunk chunk(words * kWord + 5);
                const auto error = CaughtError([&] {
                    algorithm.passes(chunk.Data(), chunk.Size(), [&](int pass) {
                        if (pass == algorithm.afterPass) chunk.FlipAt(word * kWord, mask);
                    });
                });
                EXPECT_EQ(error ? error->physicalAddress : 0, AddressOf(chunk.At(word * kWord)));
            }
        }
    }
}

TEST_F(AlgorithmTest, TheMarchSeesEveryBitStuckAtEitherValue) {
    const struct {
        const char* name;
        Word mask;
        bool stuckAt;
        Word expected;
        Word actual;
    } cases[] = {
        // The upper half is all ones in every other pass: pattern F covers all 64 bits.
        {"upper bit at 0", Word{1} << 40, false, ~Word{0}, ~(Word{1} << 40)},
        {"lower bit at 0", Word{1} << 3, false, ~Word{0}, ~(Word{1} << 3)},
        {"top bit at 1", Word{1} << 63, true, 0, Word{1} << 63},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const Chunk chunk(16 * kWord);
        const size_t offset = 2 * kWord;
        const auto stick = [&](int) {
            const Word word = chunk.WordAt(offset);
            chunk.SetWordAt(offset, each.stuckAt ? word | each.mask : word & ~each.mask);
        };
        const auto error = CaughtError([&] { MarchAlgorithm::RunPasses(chunk.Data(), chunk.Size(), stick); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->physicalAddress, AddressOf(chunk.At(offset)));
        EXPECT_EQ(error->expected, each.expected);
        EXPECT_EQ(error->actual, each.actual);
    }
}

TEST_F(AlgorithmTest, TheDescendingMarchReportsTheHigherOfTwoBadWords) {
    const Chunk chunk(16 * kWord);
    const auto error = CaughtError([&] {
        MarchAlgorithm::RunPasses(chunk.Data(), chunk.Size(), [&](int pass) {
            if (pass != 3) return;
            chunk.FlipAt(1 * kWord, 1);
            chunk.FlipAt(9 * kWord, 1);
        });
    });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->physicalAddress, AddressOf(chunk.At(9 * kWord)));
}

TEST_F(AlgorithmTest, TheNoiseExpectsTheLowPartnersComplementInTheHighWord) {
    const Chunk chunk(10 * kWord);
    const auto error = CaughtError(
        [&] { NoiseAlgorithm::RunPasses(chunk.Data(), chunk.Size(), [&](int) { chunk.FlipAt(7 * kWord, 1); }); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->expected, ~AddressOf(chunk.At(2 * kWord)));
}

}  // namespace
