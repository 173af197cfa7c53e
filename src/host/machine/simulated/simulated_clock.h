// The time of a simulated machine. It passes as real time does, and a wait jumps it forward at
// once, so that a test that waits for the hardware takes no time and still sees the wait.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace host {

class SimulatedClock {
public:
    void Sleep(unsigned int milliseconds) { mSkippedMicroseconds += uint64_t{milliseconds} * 1000; }

    /// Microseconds.
    uint64_t Ticks() const {
        const auto real = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::microseconds>(real).count() + mSkippedMicroseconds;
    }

    /// Seconds since the epoch.
    long ClockTime() const { return static_cast<long>(std::time(nullptr) + mSkippedMicroseconds / 1000000); }

private:
    std::atomic<uint64_t> mSkippedMicroseconds{0};
};

}  // namespace host
