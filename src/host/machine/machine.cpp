// What every machine answers unless it knows better: absent devices, the calling process's
// processors, and real time.
#include "host/machine/machine.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "host/errors.h"
#include "host/machine/all_ones.h"
#include "host/text.h"

namespace host {

namespace {

// The affinity calls take a cpu_set_t; the host's masks hold the first 64 processors.
constexpr int kMaskBits = 64;

}  // namespace

Machine::~Machine() = default;

uint32_t Machine::ReadPciConfig(int, int, int, int, int width) {
    return AllOnes(width);
}

void Machine::WritePciConfig(int, int, int, int, int, uint32_t) {}

uint32_t Machine::ReadPort(uint16_t, int width) {
    return AllOnes(width);
}

void Machine::WritePort(uint16_t, int, uint32_t) {}

uint64_t Machine::PhysicalAddress(const void*) {
    return ~uint64_t{0};
}

void Machine::Reboot() {
    throw KelError("Reboot Not Available",
                   "This machine cannot be restarted by the diagnostics: nothing here can arm the firmware.", "");
}

int Machine::CurrentCpu() {
    return sched_getcpu();
}

uint64_t Machine::CpuAvailMask() {
    // The main thread's set, not the caller's: a test thread that pinned itself to one
    // processor resets its affinity with this mask and must get the whole set back.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(getpid(), sizeof set, &set) != 0) return 0;
    uint64_t mask = 0;
    for (int cpu = 0; cpu < kMaskBits; ++cpu) {
        if (CPU_ISSET(cpu, &set)) mask |= uint64_t{1} << cpu;
    }
    return mask;
}

void Machine::SetAffinity(uint64_t mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < kMaskBits; ++cpu) {
        if (mask & (uint64_t{1} << cpu)) CPU_SET(cpu, &set);
    }
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        throw KelError("Processor Affinity Not Set",
                       strprintf("The kernel refused the processor mask %llX.", static_cast<unsigned long long>(mask)),
                       "");
    }
}

void Machine::OpenI2cChannel(int channel) {
    throw KelError("No I2C Controller",
                   strprintf("This machine has no memory board controller to open I2C channel %d.", channel), "");
}

void Machine::ReadI2c(int channel, int address, uint8_t, uint8_t*, int) {
    throw KelError("No ACK From I2C Device",
                   strprintf("Nothing answered at address %02X on I2C channel %d: this machine has no memory board "
                             "controller.",
                             address, channel),
                   "");
}

void Machine::CloseI2cChannel(int) {}

void Machine::Sleep(unsigned int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t Machine::Ticks() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

long Machine::ClockTime() {
    return static_cast<long>(std::time(nullptr));
}

}  // namespace host
