// A bench for the test algorithms: a chunk of any size with guard bytes behind it, a machine whose
// physical addresses are the virtual ones, a working directory for the logs that a mismatch
// writes, and the error that an algorithm throws.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "memory/private/memory_error.h"
#include "memory/private/tested_words.h"
#include "memory/support/memory_machine.h"

namespace chunk_bench {

// Under AddressSanitizer, any access to poisoned bytes is reported where it happens.
inline void Poison(const void* address, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(address, size);
#else
    (void)address, (void)size;
#endif
}
inline void Unpoison(const void* address, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(address, size);
#else
    (void)address, (void)size;
#endif
}

/// The physical address of every byte is its virtual one, so that an error shows which word failed.
class IdentityMachine : public memory_test::MemoryMachine {
public:
    uint64_t PhysicalAddress(const void* address) override { return AddressOf(address); }
};

/// Bytes on a page boundary, as the allocator hands them out, filled with kFill, and guard bytes
/// behind them: a stray write changes the guard, and under AddressSanitizer any access to it is
/// reported where it happens.
class Chunk {
public:
    static constexpr unsigned char kFill = 0xA5;
    static constexpr size_t kGuardBytes = 64;

    explicit Chunk(size_t bytes) : mBytes(bytes), mStorage(Pages(bytes + kGuardBytes)) {
        std::memset(Data(), kFill, bytes + kGuardBytes);
        Poison(Data() + bytes, kGuardBytes);
    }
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
    ~Chunk() { Unpoison(Data() + mBytes, kGuardBytes); }

    std::byte* Data() const { return reinterpret_cast<std::byte*>(mStorage.get()); }
    size_t Size() const { return mBytes; }
    std::byte* At(size_t offset) const { return Data() + offset; }

    Word WordAt(size_t offset) const {
        Word value;
        std::memcpy(&value, At(offset), sizeof value);
        return value;
    }
    void SetWordAt(size_t offset, Word value) const { std::memcpy(At(offset), &value, sizeof value); }
    /// Flips the bits of mask in the word at offset and returns the word as it was.
    Word FlipAt(size_t offset, Word mask) const {
        const Word before = WordAt(offset);
        SetWordAt(offset, before ^ mask);
        return before;
    }

    bool GuardIntact() const {
        Unpoison(Data() + mBytes, kGuardBytes);
        bool intact = true;
        for (size_t i = 0; i < kGuardBytes; ++i) intact = intact && Data()[mBytes + i] == std::byte{kFill};
        Poison(Data() + mBytes, kGuardBytes);
        return intact;
    }

private:
    struct PageBlock {
        alignas(4096) unsigned char bytes[4096];
    };
    static std::unique_ptr<PageBlock[]> Pages(size_t bytes) { return std::make_unique<PageBlock[]>(bytes / 4096 + 1); }

    size_t mBytes;
    std::unique_ptr<PageBlock[]> mStorage;
};

/// The MemoryError that run throws, or nothing when it returns.
template <class Run>
std::optional<MemoryError> CaughtError(Run&& run) {
    try {
        run();
    } catch (const MemoryError& error) {
        return error;
    }
    return std::nullopt;
}

/// What every algorithm test stands on: the identity machine and a working directory of its own.
class AlgorithmTest : public testing::Test {
protected:
    memory_test::InstalledMachine machine{std::make_unique<IdentityMachine>()};
    memory_test::WorkingDirectory directory;
};

}  // namespace chunk_bench
