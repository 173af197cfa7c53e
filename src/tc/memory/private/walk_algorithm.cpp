#include "memory/private/walk_algorithm.h"

#include <algorithm>
#include <bit>

ClassRegistrar<WalkAlgorithm> WalkAlgorithmClassRegistrar;

namespace {

constexpr int kWordBits = 64;

inline void WalkWord(Word* word, Word value, bool write) {
    if (write) StoreWord(word, value);
    const Word read = LoadWord(word);
    if (read != value) [[unlikely]]
        ThrowMismatch(word, value, read, "error from Walk algorithm\n");
}

// The number of words from restart up to the one that holds resetValue; a rotation that never
// meets it comes back to restart after 64.
size_t Period(Word restart, Word resetValue) {
    size_t words = 1;
    for (Word value = restart; value != resetValue && words < kWordBits; value = std::rotl(value, 1)) ++words;
    return words;
}

}  // namespace

void WalkAlgorithm::TestChunk(void* chunk, size_t bytes) {
    RunPasses(chunk, bytes, [](int) {});
}

void WalkAlgorithm::WalkSomething(void* start, size_t bytes, Word startValue, Word resetValue, bool write) {
    auto* const words = static_cast<Word*>(start);
    const size_t count = bytes / sizeof(Word);
    if (count == 0) return;
    WalkWord(words, startValue, write);
    // From word 1 on the values repeat: the start value rotated once, then again, up to the reset
    // value. Each repetition is walked as a run of its own, so that the rotation from word to word
    // waits on no compare with the reset value.
    const Word restart = std::rotl(startValue, 1);
    const size_t period = Period(restart, resetValue);
    for (size_t done = 1; done < count;) {
        const size_t run = std::min(period, count - done);
        Word value = restart;
        for (size_t i = 0; i < run; ++i, value = std::rotl(value, 1)) WalkWord(words + done + i, value, write);
        done += run;
    }
}
