// The yardstick of the algorithms: for each, a bare loop through volatile pointers that makes the
// same loads and stores in the same order and compares what it reads, with no more arithmetic on
// the values than it takes to tell them apart.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace bare {

using Word = unsigned long long;
using volatile_word = volatile Word;

// Cold and never inlined, so that the failure path adds no more than a branch to the measured
// loops.
[[noreturn, gnu::cold, gnu::noinline]] inline void Mismatch() {
    std::abort();  // a yardstick that finds memory bad has nothing to measure
}

inline Word AddressOf(const volatile void* word) {
    return reinterpret_cast<uintptr_t>(word);
}

// The chunk is filled before any word is checked, so a store that landed on another word's address
// shows up in the second pass.
inline void Address(void* chunk, size_t bytes) {
    auto* words = static_cast<volatile_word*>(chunk);
    const size_t count = bytes / sizeof(Word);
    for (size_t i = 0; i < count; ++i) words[i] = AddressOf(&words[i]);
    for (size_t i = 0; i < count; ++i)
        if (words[i] != AddressOf(&words[i])) Mismatch();
}

inline void Read(void* chunk, size_t bytes) {
    auto* words = static_cast<volatile uint32_t*>(chunk);
    // The volatile load must be made even though its value is dropped.
    for (size_t i = 0; i < bytes / sizeof(uint32_t); ++i) (void)words[i];
}

inline void March(void* chunk, size_t bytes) {
    auto* words = static_cast<volatile_word*>(chunk);
    const size_t count = bytes / sizeof(Word);
    constexpr Word ones = ~Word{0};
    for (size_t i = 0; i < count; ++i) words[i] = 0;
    const auto up = [&](Word expected, Word written) {
        for (size_t i = 0; i < count; ++i) {
            if (words[i] != expected) Mismatch();
            words[i] = written;
        }
    };
    const auto down = [&](Word expected, Word written) {
        // The test comes before the decrement, so the body sees count - 1 down to 0, and a count
        // of 0 runs nothing.
        for (size_t i = count; i-- > 0;) {
            if (words[i] != expected) Mismatch();
            words[i] = written;
        }
    };
    // Each pass expects what the one before it wrote, so the order is fixed: the words go 0, ones,
    // 0, ones upwards, then 0, ones, 0 downwards.
    up(0, ones), up(ones, 0), up(0, ones);
    down(ones, 0), down(0, ones), down(ones, 0);
}

inline void Walk(void* chunk, size_t bytes) {
    const size_t count = bytes / sizeof(Word), third = count / 3;
    auto* start = static_cast<volatile_word*>(chunk);
    // The first round checks each word right after its store; the second only reads, and so finds
    // words that a later store changed.
    for (const bool write : {true, false}) {
        for (size_t t = 0; t < 3; ++t) {
            volatile_word* words = start + t * third;
            // The last part takes the remainder: 11 words split into 3, 3 and 5.
            const size_t length = t < 2 ? third : count - 2 * third;
            Word value = 1;
            // The single bit starts at bit 0 in each part and wraps after 64 words, so word 64
            // holds 1 again.
            for (size_t i = 0; i < length; ++i, value = std::rotl(value, 1)) {
                if (write) words[i] = value;
                if (words[i] != value) Mismatch();
            }
        }
    }
}

inline void Noise(void* chunk, size_t bytes) {
    const size_t count = bytes / sizeof(Word);
    // With no words, high would point before the chunk.
    if (count == 0) return;
    for (const bool write : {true, false}) {
        auto* low = static_cast<volatile_word*>(chunk);
        auto* high = low + count - 1;
        // The ends move inwards in pairs, the high word holding the complement of the low word's
        // address. Five words pair as 0 with 4 and 1 with 3, leaving word 2.
        for (; low < high; ++low, --high) {
            if (write) {
                *low = AddressOf(low);
                *high = ~AddressOf(low);
            }
            const Word lowRead = *low, highRead = *high;
            if (lowRead != AddressOf(low) || highRead != ~AddressOf(low)) Mismatch();
        }
        // An even count makes the pointers cross; they meet only on the middle word of an odd
        // count.
        if (low != high) continue;
        if (write) *low = AddressOf(low);
        if (*low != AddressOf(low)) Mismatch();
    }
}

inline void Random(void* chunk, size_t bytes) {
    auto* words = static_cast<volatile_word*>(chunk);
    const size_t count = bytes / sizeof(Word);
    for (size_t i = 0; i < count; ++i) words[i] = 0;
    for (size_t i = 0; i < count; ++i) {
        // The value depends on the index alone, so the last pass can work it out again. Index 3
        // gives 0x0000000300000001; the low 1 keeps every value different from the zero it
        // replaces.
        const Word value = (Word{i} << 32) + 1;
        // A word that is no longer zero here was changed by a store meant for another.
        if (words[i] != 0) Mismatch();
        words[i] = value;
        if (words[i] != value) Mismatch();
    }
    for (size_t i = 0; i < count; ++i) {
        if (words[i] != (Word{i} << 32) + 1) Mismatch();
        words[i] = 0;
    }
}

/// The same with its values from the plainest form of the random test's generator, inline: what
/// the sequence itself costs beside the accesses.
inline void RandomWithGenerator(void* chunk, size_t bytes) {
    auto* words = static_cast<volatile_word*>(chunk);
    const size_t count = bytes / sizeof(Word);
    uint32_t state[55];
    unsigned j = 23, k = 54;
    const auto next = [&] {
        const uint32_t output = state[j] + state[k];
        // The sum replaces the older entry, so each call changes the table. The first call adds
        // entries 23 and 54 and stores into 54.
        state[k] = output;
        // Both indices step down and wrap from 0 to 54, which keeps their distance around the
        // table.
        j = j == 0 ? 54 : j - 1;
        k = k == 0 ? 54 : k - 1;
        return (Word{output} << 32) + 1;
    };
    const auto seed = [&] {
        for (unsigned i = 0; i < 55; ++i) state[i] = 0x9E3779B9u * (i + 1);
        // The indices go back with the table; otherwise the checking pass would draw a different
        // sequence.
        j = 23, k = 54;
    };
    for (size_t i = 0; i < count; ++i) words[i] = 0;
    seed();
    for (size_t i = 0; i < count; ++i) {
        const Word value = next();
        if (words[i] != 0) Mismatch();
        words[i] = value;
        if (words[i] != value) Mismatch();
    }
    seed();
    for (size_t i = 0; i < count; ++i) {
        // One draw per word, in the order of the writing pass, keeps the values in step with the
        // words.
        if (words[i] != next()) Mismatch();
        words[i] = 0;
    }
}

}  // namespace bare
