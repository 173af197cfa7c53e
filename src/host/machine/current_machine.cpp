// The one machine that every hardware function reaches.
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "host/errors.h"
#include "host/hardware.h"
#include "host/machine/file_version.h"
#include "host/machine/linux/linux_machine.h"
#include "host/machine/machine.h"
#include "host/machine/simulated/simulated_machine.h"

namespace host {

namespace {

constexpr const char* kMachineVariable = "QUENLAR_MACHINE";

/// A description that could not be loaded, and the files that it was loaded from.
struct FailedDescription {
    std::string file;
    FileVersions filesRead;
    KelError error;
};

// Guarded by gMachineLock.
std::mutex gMachineLock;
std::unique_ptr<Machine> gMachine;
std::optional<FailedDescription> gFailed;

/// Every call that reaches the hardware asks for the machine, and each would read and parse a
/// faulty description again; it fails the same way until one of its files changes or the next
/// identification begins. A file rewritten at its size within one tick of the file system's clock
/// keeps its version, so only an identification of its own is sure to see that it was mended.
std::unique_ptr<Machine> LoadDescription(const std::string& file) {
    if (gFailed && gFailed->file == file && Unchanged(gFailed->filesRead)) throw gFailed->error;
    FileVersions filesRead;
    try {
        return std::make_unique<SimulatedMachine>(file, &filesRead);
    } catch (const KelError& error) {
        gFailed = FailedDescription{file, std::move(filesRead), error};
        throw;
    }
}

/// The machine that the environment names. A description that cannot be read raises, and is
/// never replaced by the real machine: the operator asked for a simulated one.
std::unique_ptr<Machine> ChooseMachine() {
    const char* description = std::getenv(kMachineVariable);
    if (description != nullptr && *description != '\0') return LoadDescription(description);
    return std::make_unique<LinuxMachine>();
}

}  // namespace

Machine& CurrentMachine() {
    const std::lock_guard<std::mutex> lock(gMachineLock);
    // No machine is kept when the choice raises, so the next call tries again and sees a fixed file.
    if (!gMachine) gMachine = ChooseMachine();
    return *gMachine;
}

std::unique_ptr<Machine> InstallMachine(std::unique_ptr<Machine> machine) {
    const std::lock_guard<std::mutex> lock(gMachineLock);
    gMachine.swap(machine);
    gFailed.reset();
    return machine;
}

}  // namespace host

void dvmBeginIdentification() {
    const std::lock_guard<std::mutex> lock(host::gMachineLock);
    host::gFailed.reset();
}
