/*
 * Tests a chunk by having RunPasses make the march's passes with an empty step between them; each
 * pass checks and rewrites the words one by one in a single sweep, up or down.
 */
#include "memory/private/march_algorithm.h"

ClassRegistrar<MarchAlgorithm> MarchAlgorithmClassRegistrar;

namespace {

constexpr char kMarchMismatch[] = "error from March Algorithm\n";

inline void VerifyAndWrite(Word* word, Word expected, Word written) {
    const Word value = LoadWord(word);
    if (value != expected) [[unlikely]]
        ThrowMismatch(word, expected, value, kMarchMismatch);
    StoreWord(word, written);
}

}  // namespace

void MarchAlgorithm::TestChunk(void* chunk, size_t bytes) {
    RunPasses(chunk, bytes, [](int) {});
}

void MarchAlgorithm::VerifyAndWriteChunk(Word* words, size_t bytes, Word expected, Word written) {
    const size_t count = bytes / sizeof(Word);
    for (size_t i = 0; i < count; ++i) VerifyAndWrite(&words[i], expected, written);
}

void MarchAlgorithm::VerifyAndWriteChunkBackwards(Word* words, size_t bytes, Word expected, Word written) {
    // Tested before it is decremented, i runs from count - 1 down to 0, and zero words give no
    // access.
    for (size_t i = bytes / sizeof(Word); i-- > 0;) VerifyAndWrite(&words[i], expected, written);
}
