// How the algorithms touch a tested chunk. Every load and store here is one real access that the
// compiler makes where it stands: it may not merge, reorder or drop any of them, so that a word
// written and read back reaches the memory both times.
#pragma once

#include <cstddef>
#include <cstdint>

/// A tested word: 64 bits in the native byte order.
using Word = unsigned long long;

/// What every algorithm reports a mismatch as.
inline constexpr char kCompareMismatch[] = "Memory compare mismatch";

template <class T>
inline T LoadWord(const T* word) {
    return *static_cast<const volatile T*>(word);
}

template <class T>
inline void StoreWord(T* word, T value) {
    *static_cast<volatile T*>(word) = value;
}

/// The word's own virtual address as a number: the pattern of the address and noise tests.
inline Word AddressOf(const void* word) {
    return static_cast<Word>(reinterpret_cast<uintptr_t>(word));
}

// Each algorithm is a sequence of passes, run by a RunPasses(chunk, bytes, between) that calls
// between(n) after pass n. TestChunk hands it a between that does nothing and that the compiler
// removes; a test hands it one that plants a fault in the chunk.

/// Zeroes all bytes of the chunk, the bytes beyond its last whole word too.
void FillWithZeros(void* chunk, size_t bytes);

/// Throws the MemoryError of a mismatch at address; kept out of line, away from the loops.
[[noreturn, gnu::cold, gnu::noinline]] void ThrowMismatch(const void* address, Word expected, Word actual,
                                                          const char* description);
