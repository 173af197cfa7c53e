// Time: waits, clocks and the tick timer. Every wait and clock reads the current machine, so
// that a simulated machine's waits take no time.
#pragma once

#include <cstdint>
#include <string>

/// Waits ms milliseconds; the argument is a short, so values above 32767 wrap.
void SleepMS(short ms);
/// Seconds as H:MM:SS.
std::string GetElapsedTimeString(unsigned long seconds);
/// Seconds since the epoch.
long GetClockTime();

class TickTimer {
public:
    TickTimer() : mStart(GetCurrentTimeInTicks()) {}
    TickTimer(const TickTimer& other) = default;
    TickTimer& operator=(const TickTimer& other) = default;
    ~TickTimer() {}

    void Start() { mStart = GetCurrentTimeInTicks(); }
    uint64_t GetElapsedTicks() const { return GetCurrentTimeInTicks() - mStart; }
    double GetElapsedSeconds() const {
        return static_cast<double>(GetElapsedTicks()) / static_cast<double>(ms_ticksPerSecond);
    }

    static uint64_t GetCurrentTimeInTicks();
    static uint64_t ms_ticksPerSecond;

private:
    uint64_t mStart;
};
