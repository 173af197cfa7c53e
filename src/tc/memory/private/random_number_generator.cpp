#include "memory/private/random_number_generator.h"

namespace {

constexpr std::array<uint32_t, RandomNumberGenerator::kLongLag> kStartTable = {
    0x99353733, 0x01303454, 0x0F056788, 0x25CCE7A1, 0x335612BA, 0x29051643, 0x74048753, 0x61760547,
    0x89365876, 0x48967407, 0x112564E9, 0x36D730C6, 0x52B958A2, 0x0A41D10B, 0x13487393, 0x2D9287F9,
    0x14075C95, 0x43A6504A, 0x9982C57B, 0x86FF7455, 0x64584786, 0x54305283, 0x58904647, 0x72945614,
    0x90751493, 0x56149085, 0x7657F689, 0x53765845, 0x66234982, 0x43765934, 0x583F6095, 0x4A975B47,
    0x564C875E, 0x94407E45, 0x64298F54, 0x17569E12, 0x5A4C5645, 0x8A52E480, 0x4648C356, 0x3986B747,
    0x1476235E, 0x45CF5943, 0x07021975, 0x56438571, 0x05647587, 0x14D76B1C, 0x7C8B3644, 0x0454F396,
    0x2B3584A5, 0x983B26C0, 0x45ED7D54, 0x67D536D8, 0x4980A443, 0x6B70F077, 0x4E567568,
};

constexpr uint32_t kWordBits = 32;
constexpr uint32_t kTableBits = RandomNumberGenerator::kLongLag * kWordBits;  // 1760

// The table that the seed picks: the start table seen as one string of 1760 bits, word 0 first and
// bit 31 first in each word, rotated by whole words towards higher indexes and then shifted by
// single bits.
std::array<uint32_t, RandomNumberGenerator::kLongLag> SeededTable(uint32_t seed) {
    const uint32_t offset = seed % kTableBits;
    std::array<uint32_t, RandomNumberGenerator::kLongLag> table;
    for (size_t i = 0; i < table.size(); ++i) table[(i + offset / kWordBits) % table.size()] = kStartTable[i];
    for (uint32_t shift = 0; shift < offset % kWordBits; ++shift) {
        // The last word's bit 1, not its bit 0, comes round into the first word's top bit.
        uint32_t carry = (table.back() >> 1) & 1;
        for (uint32_t& word : table) {
            const uint32_t out = word & 1;
            word = (word >> 1) | (carry << (kWordBits - 1));
            carry = out;
        }
    }
    return table;
}

}  // namespace

void RandomNumberGenerator::SetSeed(unsigned long long seed) {
    mSeed = static_cast<uint32_t>(seed);
    // The table is the state of Algorithm A with its lag indexes at 23 and 54, counting down: its
    // last word is the oldest of the outputs before the first block, and its first the newest.
    const auto table = SeededTable(mSeed);
    for (size_t i = 0; i < kLongLag; ++i)
        mFractions[kBlock + i] = static_cast<unsigned long long>(table[kLongLag - 1 - i]) << kWordBits;
    mNext = mFractions.size();
}

// Refilling is most of the arithmetic that the random address test does per word: where the
// processor has AVX2, it adds four outputs at a time. ThreadSanitizer's runtime cannot start a
// library whose functions are chosen at load time, so its builds keep the one plain version; so
// do clang's, which takes clones only on a function's first declaration, the header's.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define QUENLAR_REFILL_VERSIONS
#else
#define QUENLAR_REFILL_VERSIONS __attribute__((target_clones("avx2", "default")))
#endif
QUENLAR_REFILL_VERSIONS void RandomNumberGenerator::Refill() {
    std::copy(mFractions.end() - kLongLag, mFractions.end(), mFractions.begin());
    // The carry out of the upper half leaves the word: the sum is modulo 2^32 as it should be.
    for (size_t n = kLongLag; n < mFractions.size(); ++n)
        mFractions[n] = mFractions[n - kLongLag] + mFractions[n - kShortLag];
    mNext = kLongLag;
}
