// The host's pseudo-random numbers: splitmix64, small and fast, and good enough to pick test
// values that an operator cannot guess.

#include "host/random.h"

namespace {

constexpr uint64_t kGoldenGamma = 0x9E3779B97F4A7C15;

}  // namespace

cRandomNumber::cRandomNumber(uint32_t seed) : mState(seed) {}

uint32_t cRandomNumber::GetRandomNumber(uint32_t bound) {
    mState += kGoldenGamma;
    uint64_t z = mState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    z ^= z >> 31;
    // Scales 64 random bits onto the bound + 1 values by their high part: the bias is below
    // one in 2^32, and the whole 32-bit range is reachable.
    const uint64_t values = uint64_t{bound} + 1;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(z) * values) >> 64);
}
