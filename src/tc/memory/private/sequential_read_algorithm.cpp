#include "memory/private/sequential_read_algorithm.h"

#include <cstdint>

#include "memory/private/tested_words.h"

ClassRegistrar<SequentialReadAlgorithm> SequentialReadAlgorithmClassRegistrar;

void SequentialReadAlgorithm::TestChunk(void* chunk, size_t bytes) {
    // The read test's unit is the 32-bit word.
    const auto* words = static_cast<const uint32_t*>(chunk);
    for (size_t i = 0; i < bytes / sizeof(uint32_t); ++i) LoadWord(&words[i]);
}
