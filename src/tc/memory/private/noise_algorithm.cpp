#include "memory/private/noise_algorithm.h"

ClassRegistrar<NoiseAlgorithm> NoiseAlgorithmClassRegistrar;

namespace {

constexpr char kNoiseMismatch[] = "error from Noise Algorithm\n";

}  // namespace

void NoiseAlgorithm::TestChunk(void* chunk, size_t bytes) {
    RunPasses(chunk, bytes, [](int) {});
}

void NoiseAlgorithm::ButterflyEffect(Word* low, Word* high, bool write) {
    for (; low < high; ++low, --high) {
        const Word lowValue = AddressOf(low);
        const Word highValue = ~lowValue;  // the partner's address, not its own
        if (write) {
            StoreWord(low, lowValue);
            StoreWord(high, highValue);
        }
        // Read back to back, so that the pair's two accesses follow each other on the bus.
        const Word lowRead = LoadWord(low);
        const Word highRead = LoadWord(high);
        if (lowRead != lowValue) [[unlikely]]
            ThrowMismatch(low, lowValue, lowRead, kNoiseMismatch);
        if (highRead != highValue) [[unlikely]]
            ThrowMismatch(high, highValue, highRead, kNoiseMismatch);
    }
    if (low != high) return;
    const Word value = AddressOf(low);
    if (write) StoreWord(low, value);
    const Word read = LoadWord(low);
    if (read != value) [[unlikely]]
        ThrowMismatch(low, value, read, kNoiseMismatch);
}
