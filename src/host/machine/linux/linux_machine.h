// The machine that the process runs on, reached through the kernel's own interfaces. What Linux
// has no general interface for (ROM calls, firmware variables, the resilient-memory driver, the
// ECC threshold, the memory board controller) answers "absent".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/machine/machine.h"

namespace host {

class LinuxMachine : public Machine {
public:
    /// root: where the kernel's trees (sys/, proc/, dev/) are found; tests point it at a copy.
    explicit LinuxMachine(std::string root = "/");

    /// The firmware's tables from sys/firmware/dmi/tables; where they are missing or unreadable, or
    /// place no memory device with a size in a system-memory array, the kernel's memory and cache
    /// sizes in a table that says so.
    std::string SmbiosXml() override;

    bool IsIpmiAvailable() override;
    /// sysconf.xml in the working directory, or nothing.
    std::string SysConfXml() override;
    std::optional<std::string> ProductName() override;

    uint32_t ReadPciConfig(int bus, int device, int function, int offset, int width) override;
    void WritePciConfig(int bus, int device, int function, int offset, int width, uint32_t value) override;
    std::string PciSummaryXml() override;

    uint32_t ReadPort(uint16_t port, int width) override;
    void WritePort(uint16_t port, int width, uint32_t value) override;

    uint64_t PhysicalAddress(const void* address) override;
    /// MemFree of proc/meminfo, or less where the memory cgroups of proc/self/cgroup leave less.
    uint64_t FreeMemory() override;
    /// EDAC's counts of each memory controller and its modules; nothing without a controller.
    /// Its numbers are EDAC's own, not the firmware's board and DIMM: see linux_edac.cpp.
    std::optional<std::vector<MemoryErrorCount>> MemoryErrorCounts() override;

    std::optional<IpmiReply> SendIpmi(uint8_t netFn, uint8_t command, const std::vector<uint8_t>& data) override;
    /// The management controller's event log; empty when there is no controller.
    std::string SelXml() override;

private:
    /// The path of a file of the kernel's trees, given relative to the root.
    std::string Path(const std::string& relative) const;

    std::string mRoot;
};

}  // namespace host
