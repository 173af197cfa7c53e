// What every machine answers unless it knows better: absent devices, the process's own memory
// and real time. The calling process's processors are in machine_processors.cpp.
#include "host/machine/machine.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "host/errors.h"
#include "host/machine/all_ones.h"
#include "host/machine/linux/kernel_memory.h"
#include "host/text.h"

namespace host {

Machine::~Machine() = default;

uint32_t Machine::ReadPciConfig(int, int, int, int, int width) {
    // A four-byte read of the IDs thus gives vendor 0xFFFF, the value that
    // LinuxMachine::PciSummaryXml takes to mean no function.
    return AllOnes(width);
}

void Machine::WritePciConfig(int, int, int, int, int, uint32_t) {}

uint32_t Machine::ReadPort(uint16_t, int width) {
    return AllOnes(width);
}

void Machine::WritePort(uint16_t, int, uint32_t) {}

uint64_t Machine::PhysicalAddress(const void*) {
    // All 64 bits set, because 0 is itself a possible physical address.
    return ~uint64_t{0};
}

uint64_t Machine::FreeMemory() {
    // Reads the running system's own tree; LinuxMachine passes its mRoot instead.
    return ReadFreeMemory("/");
}

void Machine::Reboot() {
    throw KelError("Reboot Not Available",
                   "This machine cannot be restarted by the diagnostics: nothing here can arm the firmware.", "");
}

void Machine::OpenI2cChannel(int channel) {
    throw KelError("No I2C Controller",
                   strprintf("This machine has no memory board controller to open I2C channel %d.", channel), "");
}

// Throws without touching the caller's buffer, so its bytes hold no reading afterwards.
void Machine::ReadI2c(int channel, int address, uint8_t, uint8_t*, int) {
    throw KelError("No ACK From I2C Device",
                   strprintf("Nothing answered at address %02X on I2C channel %d: this machine has no memory board "
                             "controller.",
                             address, channel),
                   "");
}

// Does nothing rather than throw, so closing after a failed open raises no second error.
void Machine::CloseI2cChannel(int) {}

void Machine::Sleep(unsigned int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t Machine::Ticks() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Whole microseconds, rounded down: 1,999 ns gives 1. The steady clock's starting point is
    // arbitrary, so only the difference between two readings has a meaning.
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

long Machine::ClockTime() {
    // Calendar time in seconds, which can jump when the system clock is set; intervals need Ticks.
    return static_cast<long>(std::time(nullptr));
}

}  // namespace host
