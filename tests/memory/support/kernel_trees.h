// A Linux machine whose kernel trees are a folder of the test's own: the firmware tables and the
// EDAC counters are what the test writes, while proc/ and the processors and memory blocks of
// sys/devices/system/ lead to this machine's, so that the page map gives this machine's physical
// addresses and the pattern tests exercise its memory. No PCI function, port or management
// controller is there. Its waits take no time.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/machine/linux/linux_machine.h"
#include "host/smbios/smbios.h"
#include "memory/support/memory_machine.h"

namespace memory_test {

/// The folder, which is also the working directory for the test's length.
class KernelTrees {
public:
    explicit KernelTrees(const std::optional<MemoryTables>& firmware);
    /// Firmware tables as they stand, such as a real machine's.
    explicit KernelTrees(const host::SmbiosTables& firmware);

    /// The root for a LinuxMachine.
    std::string Path() const { return (mDirectory / "").string(); }
    /// Sets one of EDAC's counters below sys/devices/system/edac/mc, such as "mc0/ce_count".
    void SetEdacCounter(const std::string& counter, unsigned long long count) const;
    /// Sets the label of one of EDAC's modules, such as "mc0/dimm1".
    void SetEdacLabel(const std::string& module, const std::string& label) const;
    /// One of EDAC's counters goes, so that it cannot be read.
    void RemoveEdacCounter(const std::string& counter) const;
    /// EDAC's memory controllers go, as when the driver is unloaded.
    void RemoveEdac() const;

private:
    void WriteFirmwareTables(const host::SmbiosTables& tables) const;

    // Its links go when it does: the working directory is removed without following them.
    WorkingDirectory mDirectory;
};

/// The Linux machine of the trees, whose waits take no time: each does what the test says instead.
class TreesMachine : public host::LinuxMachine {
public:
    using LinuxMachine::LinuxMachine;

    void Sleep(unsigned int) override {
        if (onWait) onWait();
    }

    std::function<void()> onWait;
};

}  // namespace memory_test
