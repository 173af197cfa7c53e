#include "memory/private/tested_words.h"

#include "memory/private/memory_error.h"

void FillWithZeros(void* chunk, size_t bytes) {
    auto* words = static_cast<Word*>(chunk);
    const size_t count = bytes / sizeof(Word);
    for (size_t i = 0; i < count; ++i) StoreWord(&words[i], Word{0});
    auto* tail = reinterpret_cast<unsigned char*>(words + count);
    for (size_t i = 0; i < bytes % sizeof(Word); ++i) StoreWord(&tail[i], static_cast<unsigned char>(0));
}

void ThrowMismatch(const void* address, Word expected, Word actual, const char* description) {
    throw MemoryError(const_cast<void*>(address), expected, actual, description, kCompareMismatch);
}
