// Waits and clocks, read from the current machine.

#include "host/timing.h"

#include "host/errors.h"
#include "host/machine/machine.h"
#include "host/text.h"

// Microseconds, the Machine's default TicksPerSecond(); a machine that counts otherwise is
// rescaled below, so that a timer always means the same unit.
uint64_t TickTimer::ms_ticksPerSecond = 1000000;

// The library's registered classes build a prototype of each while the library loads, and a
// test's prototype starts its timer. A machine description that cannot be read must not end the
// host's process there: until a machine can be had the clock reads 0, and the description's
// error comes from the first call that needs the machine.
uint64_t TickTimer::GetCurrentTimeInTicks() {
    host::Machine* current = nullptr;
    try {
        current = &host::CurrentMachine();
    } catch (const KelError&) {
        return 0;
    }
    host::Machine& machine = *current;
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
