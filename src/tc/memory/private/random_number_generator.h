// The random address test's generator: the additive lagged-Fibonacci generator of Mitchell and
// Moore (Knuth, TAOCP vol. 2, 3.2.2, Algorithm A), x[n] = x[n-55] + x[n-24] modulo 2^32, started
// from a fixed table that the seed rotates.
//
// It makes its outputs a block at a time, in the form that costs the least per output: each kept
// as the 64-bit fraction output * 2^32, whose upper halves add modulo 2^32 by themselves and which
// the random address test writes, with its lowest bit set, as is.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

class RandomNumberGenerator final {
public:
    /// Starts the sequence of the seed's low 32 bits; seeds that differ by 1760 start the same one.
    void SetSeed(unsigned long long seed);
    /// The low 32 bits of the last seed.
    uint32_t GetSeed() const { return mSeed; }

    /// The next output.
    uint32_t Next() {
        if (mNext == mFractions.size()) Refill();
        return static_cast<uint32_t>(mFractions[mNext++] >> 32);
    }

    /// A number from 1 to about range: range scaled by the next output as a fraction of 2^32,
    /// plus 1. For range all ones, which becomes 2^64 as a double, that is (output << 32) + 1 exactly.
    unsigned long long GetRandomNumber(unsigned long long range) {
        const double fraction = Next() / 4294967296.0;
        return static_cast<unsigned long long>(static_cast<double>(range) * fraction) + 1;
    }

    /// Hands the next count outputs to consume(const unsigned long long* fractions, size_t n) in
    /// spans, each output as output * 2^32.
    template <class Consume>
    void Generate(unsigned long long count, Consume&& consume) {
        while (count > 0) {
            if (mNext == mFractions.size()) Refill();
            const size_t span = std::min<unsigned long long>(mFractions.size() - mNext, count);
            consume(&mFractions[mNext], span);
            mNext += span;
            count -= span;
        }
    }

    static constexpr size_t kLongLag = 55, kShortLag = 24;

private:
    static constexpr size_t kBlock = 8 * kLongLag;  // outputs made at a time

    /// Makes the next block from the kLongLag outputs before it.
    void Refill();

    uint32_t mSeed = 0;
    // The kLongLag outputs before the block, then the block; mNext indexes the next output.
    std::array<unsigned long long, kLongLag + kBlock> mFractions{};
    size_t mNext = mFractions.size();
};
