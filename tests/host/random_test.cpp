/*
 * Draws sequences from freshly seeded generators and checks that they repeat, that the bound
 * itself can come up and that values spread evenly. The seeds are fixed, so each run sees the same
 * numbers.
 */
#include "host/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<uint32_t> Draw(uint32_t seed, uint32_t bound, int count) {
    cRandomNumber generator(seed);
    std::vector<uint32_t> numbers;
    numbers.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) numbers.push_back(generator.GetRandomNumber(bound));
    return numbers;
}

TEST(RandomNumber, RepeatsItsSequenceForTheSameSeed) {
    EXPECT_EQ(Draw(7, 0xFFFFFFFF, 64), Draw(7, 0xFFFFFFFF, 64));
    EXPECT_NE(Draw(7, 0xFFFFFFFF, 64), Draw(8, 0xFFFFFFFF, 64));
}

TEST(RandomNumber, ReachesEveryValueFromZeroToTheBoundAndNoOther) {
    for (const uint32_t bound : {0u, 1u, 9u}) {
        const std::vector<uint32_t> numbers = Draw(bound, bound, 1000);
        const std::set<uint32_t> seen(numbers.begin(), numbers.end());
        // The set's size counts distinct values: bound 9 needs ten of them, and with 9 as the
        // largest they can only be 0 to 9.
        EXPECT_EQ(seen.size(), bound + 1) << bound;
        EXPECT_EQ(*seen.rbegin(), bound) << bound;
    }
}

TEST(RandomNumber, SpreadsEvenlyOverTheRange) {
    // 60000 draws over six values: each count lies within a few standard deviations (~91) of 10000.
    int counts[6] = {};
    for (const uint32_t number : Draw(12345, 5, 60000)) {
        // Stops before a number past 5 could index outside counts.
        ASSERT_LE(number, 5u);
        ++counts[number];
    }
    for (const int count : counts) EXPECT_NEAR(count, 10000, 500);
}

}  // namespace
