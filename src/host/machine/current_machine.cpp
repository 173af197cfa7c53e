// The one machine that every hardware function reaches.
#include <cstdlib>
#include <mutex>

#include "host/machine/linux/linux_machine.h"
#include "host/machine/machine.h"
#include "host/machine/simulated/simulated_machine.h"

namespace host {

namespace {

constexpr const char* kMachineVariable = "QUENLAR_MACHINE";

std::mutex gMachineLock;
std::unique_ptr<Machine> gMachine;

/// The machine that the environment names. A description that cannot be read raises, and is
/// never replaced by the real machine: the operator asked for a simulated one.
std::unique_ptr<Machine> ChooseMachine() {
    const char* description = std::getenv(kMachineVariable);
    if (description != nullptr && *description != '\0') return std::make_unique<SimulatedMachine>(description);
    return std::make_unique<LinuxMachine>();
}

}  // namespace

Machine& CurrentMachine() {
    const std::lock_guard<std::mutex> lock(gMachineLock);
    // Nothing is kept when the choice raises, so the next call tries again and sees a fixed file.
    if (!gMachine) gMachine = ChooseMachine();
    return *gMachine;
}

std::unique_ptr<Machine> InstallMachine(std::unique_ptr<Machine> machine) {
    const std::lock_guard<std::mutex> lock(gMachineLock);
    gMachine.swap(machine);
    return machine;
}

}  // namespace host
