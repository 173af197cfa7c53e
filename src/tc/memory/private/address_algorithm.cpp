/*
 * Writes the whole chunk before reading any of it back, so a store that lands on another word's
 * cell is still there for the check to find.
 */
#include "memory/private/address_algorithm.h"

ClassRegistrar<AddressAlgorithm> AddressAlgorithmClassRegistrar;

// Bytes beyond the last whole Word are left untested.
void AddressAlgorithm::TestChunk(void* chunk, size_t bytes) {
    RunPasses(chunk, bytes, [](int) {});
}

void AddressAlgorithm::WriteAddresses(Word* words, size_t count) {
    for (size_t i = 0; i < count; ++i) StoreWord(&words[i], AddressOf(&words[i]));
}

void AddressAlgorithm::CheckAddresses(const Word* words, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Word value = LoadWord(&words[i]);
        if (value != AddressOf(&words[i])) [[unlikely]]
            ThrowMismatch(&words[i], AddressOf(&words[i]), value, "error from Address Algorithm\n");
    }
}
