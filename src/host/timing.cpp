// Waits and clocks, read from the current machine.

#include "host/timing.h"

#include "host/machine/machine.h"
#include "host/text.h"

// Microseconds, the Machine's default TicksPerSecond(); a machine that counts otherwise is
// rescaled below, so that a timer always means the same unit.
uint64_t TickTimer::ms_ticksPerSecond = 1000000;

uint64_t TickTimer::GetCurrentTimeInTicks() {
    host::Machine& machine = host::CurrentMachine();
    const uint64_t ticks = machine.Ticks();
    const uint64_t rate = machine.TicksPerSecond();
    if (rate == ms_ticksPerSecond || rate == 0) return ticks;
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * ms_ticksPerSecond / rate);
}

void SleepMS(short ms) {
    // A value above 32767 arrives negative; it means no wait rather than a very long one.
    if (ms <= 0) return;
    host::CurrentMachine().Sleep(static_cast<unsigned int>(ms));
}

std::string GetElapsedTimeString(unsigned long seconds) {
    return strprintf("%lu:%02lu:%02lu", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

long GetClockTime() {
    return host::CurrentMachine().ClockTime();
}
