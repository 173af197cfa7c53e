// What a clean chunk holds after each algorithm, and chunks that are not a whole number of words.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "memory/private/address_algorithm.h"
#include "memory/private/march_algorithm.h"
#include "memory/private/noise_algorithm.h"
#include "memory/private/random_address_algorithm.h"
#include "memory/private/sequential_read_algorithm.h"
#include "memory/private/walk_algorithm.h"
#include "memory/support/chunk_bench.h"

namespace {

using chunk_bench::AlgorithmTest;
using chunk_bench::CaughtError;
using chunk_bench::Chunk;

// Fills chunks with a known byte, runs one memory test algorithm over each and compares what is
// left in memory with the pattern that algorithm should end on. The chunk comes from the bench and
// goes to TestChunk as a bare pointer and size, so the checks read it back through the same
// object. Several sizes leave a few bytes after the last whole word, which shows how an algorithm
// treats a tail too short to hold a word.
constexpr size_t kWord = sizeof(Word);

TEST_F(AlgorithmTest, TheAddressTestLeavesEachWordHoldingItsOwnAddress) {
    const Chunk chunk(100 * kWord + 4);
    AddressAlgorithm().TestChunk(chunk.Data(), chunk.Size());
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(chunk.WordAt(i * kWord), AddressOf(chunk.At(i * kWord))) << i;
    // The size is 100 words and 4 bytes, so this is the last byte of the tail, which must still
    // hold the fill.
    EXPECT_EQ(chunk.Data()[100 * kWord + 3], std::byte{Chunk::kFill});
}

// The low word of a pair holds its own address and the high word the complement of the low word's
// address, not of its own. With nine words the pairs are 0 and 8, 1 and 7, 2 and 6, 3 and 5.
TEST_F(AlgorithmTest, TheNoiseTestLeavesMirroredPairsOfAddressAndComplement) {
    const Chunk chunk(9 * kWord);  // an odd count: the middle word is its own mirror
    NoiseAlgorithm().TestChunk(chunk.Data(), chunk.Size());
    for (size_t low = 0, high = 8; low < high; ++low, --high) {
        EXPECT_EQ(chunk.WordAt(low * kWord), AddressOf(chunk.At(low * kWord))) << low;
        EXPECT_EQ(chunk.WordAt(high * kWord), ~AddressOf(chunk.At(low * kWord))) << high;
    }
    EXPECT_EQ(chunk.WordAt(4 * kWord), AddressOf(chunk.At(4 * kWord)));
}

// Word 0 of a third holds the start value, and the words after it cycle through the rotations by 1
// and up, without coming back to the unrotated value. The last third has a cycle of 7: word 43689
// is 43688 past word 1, which leaves 1 after division by 7, so 0x01010101 is rotated by 2 to
// 0x04040404.
TEST_F(AlgorithmTest, TheWalkRepeatsEachThirdsRotationFromTheStartValueRotated) {
    const size_t third = (1 << 20) / kWord / 3 * kWord;  // 43690 words; the last third has 43692
    const struct {
        size_t third;
        size_t word;
        Word value;
    } cases[] = {
        {0, 0, 0x1},        {0, 1, 0x2},         {0, 31, 0x80000000}, {0, 32, 0x2},
        {1, 0, 0xFFFFFFFE}, {1, 1, 0x1FFFFFFFC}, {1, 63, 0x7FFFFFFF}, {1, 64, 0x1FFFFFFFC},
        {2, 0, 0x01010101}, {2, 7, 0x80808080},  {2, 8, 0x02020202},  {2, 43689, 0x04040404},
    };
    const Chunk chunk(1 << 20);
    WalkAlgorithm().TestChunk(chunk.Data(), chunk.Size());
    for (const auto& each : cases)
        EXPECT_EQ(chunk.WordAt(each.third * third + each.word * kWord), each.value) << each.third << ":" << each.word;
    // This is word 43691 of the last third: 43690 leaves 3 after division by 7, so the start value
    // is rotated by 4.
    EXPECT_EQ(chunk.WordAt((1 << 20) - kWord), 0x10101010u) << "the chunk's last word, in the last third";
    EXPECT_TRUE(chunk.GuardIntact());
}

TEST_F(AlgorithmTest, TheReadTestChangesNothing) {
    const Chunk chunk(4096 + 12);
    SequentialReadAlgorithm().TestChunk(chunk.Data(), chunk.Size());
    for (size_t i = 0; i < chunk.Size(); ++i) ASSERT_EQ(chunk.Data()[i], std::byte{Chunk::kFill}) << i;
}

TEST_F(AlgorithmTest, AChunkThatIsNoWholeNumberOfWordsIsTestedUpToItsLastWholeWord) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<TestAlgorithm>()> make;
        bool zeroes;  // whether the algorithm leaves the whole chunk zero
    } algorithms[] = {
        {"address", [] { return std::make_unique<AddressAlgorithm>(); }, false},
        {"march", [] { return std::make_unique<MarchAlgorithm>(); }, true},
        {"read", [] { return std::make_unique<SequentialReadAlgorithm>(); }, false},
        {"walk", [] { return std::make_unique<WalkAlgorithm>(); }, false},
        {"noise", [] { return std::make_unique<NoiseAlgorithm>(); }, false},
        {"random", [] { return std::make_unique<RandomAddressAlgorithm>(); }, true},
    };
    for (const auto& algorithm : algorithms) {
        // 0, 1 and 7 hold no whole word, 24 is exactly three, and 4101 is 512 words with 5 bytes
        // over.
        for (const size_t bytes : {0, 1, 7, 12, 23, 24, 4101}) {
            SCOPED_TRACE(std::string(algorithm.name) + ", " + std::to_string(bytes) + " bytes");
            const Chunk chunk(bytes);
            EXPECT_FALSE(CaughtError([&] { algorithm.make()->TestChunk(chunk.Data(), bytes); }).has_value());
            EXPECT_TRUE(chunk.GuardIntact());
            const std::byte tail = algorithm.zeroes ? std::byte{0} : std::byte{Chunk::kFill};
            // The division rounds down to the first byte after the last whole word: for 12 bytes
            // the loop checks 8 to 11, for 24 nothing.
            for (size_t i = bytes / kWord * kWord; i < bytes; ++i) EXPECT_EQ(chunk.Data()[i], tail) << i;
        }
    }
}

TEST_F(AlgorithmTest, TheMarchAndRandomTestsLeaveTheChunkZero) {
    const Chunk chunk(1000 * kWord + 5);
    MarchAlgorithm().TestChunk(chunk.Data(), chunk.Size());
    for (size_t i = 0; i < chunk.Size(); ++i) ASSERT_EQ(chunk.Data()[i], std::byte{0}) << "march " << i;

    // The march left zeros, so without a new fill the next check would pass even if the random
    // test wrote nothing.
    std::memset(chunk.Data(), Chunk::kFill, chunk.Size());
    RandomAddressAlgorithm random;
    for (Parameter* parameter : random.GetParameterList())
        if (parameter->GetName() == "invertData") parameter->SetValue("1");
    random.TestChunk(chunk.Data(), chunk.Size());
    for (size_t i = 0; i < chunk.Size(); ++i) ASSERT_EQ(chunk.Data()[i], std::byte{0}) << "random " << i;
}

}  // namespace
