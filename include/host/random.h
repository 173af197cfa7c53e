// The host's pseudo-random numbers: one repeatable sequence per seed.
#pragma once

#include <cstdint>

class cRandomNumber {
public:
    explicit cRandomNumber(uint32_t seed);
    virtual ~cRandomNumber() {}

    /// The next number of the sequence, from 0 up to and including bound.
    uint32_t GetRandomNumber(uint32_t bound);

private:
    uint64_t mState;
};
