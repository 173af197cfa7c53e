// The machine that the host library's hardware functions reach. One is current at a time: a
// LinuxMachine, a SimulatedMachine read from the file that QUENLAR_MACHINE names, or one that a
// test installs. Each subject answers "absent" unless a machine overrides it.
#pragma once

#include <sched.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/hardware.h"

namespace host {

/// Raw SMBIOS: the entry point and the structure table it points at.
struct SmbiosTables {
    std::vector<uint8_t> entryPoint;
    std::vector<uint8_t> table;
};

struct IpmiReply {
    uint8_t completionCode = 0xFF;
    std::vector<uint8_t> data;
};

class Machine {
public:
    virtual ~Machine();

    /// True for a machine played from a description file.
    virtual bool IsSimulated() const { return false; }

    // Firmware tables, decoded into the host's SMBIOS document.
    virtual std::string SmbiosXml() = 0;

    // Modes and drivers.
    virtual bool IsFactory() { return false; }
    virtual bool IsDiagsCD() { return false; }
    virtual bool IsOnline() { return true; }
    virtual bool IsSurveyOnly() { return false; }
    virtual bool IsHealthAvailable() { return false; }
    virtual bool IsIpmiAvailable() { return false; }

    /// The system configuration database as XML text; empty when there is none.
    virtual std::string SysConfXml() { return ""; }
    virtual std::optional<uint16_t> MachineId() { return std::nullopt; }
    virtual std::optional<std::string> ProductName() { return std::nullopt; }

    // PCI configuration space by byte offset, width 1, 2 or 4; an absent device reads all ones.
    virtual uint32_t ReadPciConfig(int bus, int device, int function, int offset, int width);
    virtual void WritePciConfig(int bus, int device, int function, int offset, int width, uint32_t value);
    virtual std::string PciSummaryXml() { return ""; }

    // I/O ports, width 1 or 2; an absent port reads all ones.
    virtual uint32_t ReadPort(uint16_t port, int width);
    virtual void WritePort(uint16_t port, int width, uint32_t value);

    // Memory.
    virtual uint64_t PhysicalAddress(const void* address);
    /// The memory that the process may still take, in bytes: the kernel's free memory, or what its
    /// cgroups' memory limits leave where that is less. The default is the process's own, which
    /// the pattern tests exercise on any machine.
    virtual uint64_t FreeMemory();
    /// The firmware's or the kernel's counts of memory errors; nothing where it keeps none.
    virtual std::optional<std::vector<MemoryErrorCount>> MemoryErrorCounts() { return std::nullopt; }
    virtual std::optional<unsigned int> EccThreshold() { return std::nullopt; }
    virtual void SetEccThreshold(unsigned int) {}

    // The resilient-memory driver: its properties as XML text, and its records as raw bytes.
    virtual std::string ResilientMemoryXml() { return ""; }
    enum class ResMemRecord { config, status, cartridge, dimm, dimmConfig };
    virtual bool ReadResMemRecord(ResMemRecord, int /*cartridge*/, int /*dimm*/, std::vector<uint8_t>& /*out*/) {
        return false;
    }
    virtual bool CardAndDimmCount(int& /*cards*/, int& /*dimms*/, int& /*first*/) { return false; }

    // SPD through ROM calls.
    virtual std::optional<uint8_t> ReadSpdByte(int /*board*/, int /*dimm*/, int /*offset*/) { return std::nullopt; }
    virtual bool WriteSpdByte(int /*board*/, int /*dimm*/, int /*offset*/, uint8_t /*value*/) { return false; }

    // IPMI: a request and its reply; nullopt when no controller answered.
    virtual std::optional<IpmiReply> SendIpmi(uint8_t /*netFn*/, uint8_t /*command*/,
                                              const std::vector<uint8_t>& /*data*/) {
        return std::nullopt;
    }
    /// The system event log as XML text; raises a KelError when it cannot be read to its end.
    virtual std::string SelXml() { return "<sel/>"; }

    // Firmware variables.
    virtual std::optional<std::vector<uint8_t>> GetVariable(const std::string&) { return std::nullopt; }
    virtual bool SetVariable(const std::string&, const std::vector<uint8_t>&) { return false; }

    /// Restarts the machine; the default refuses with a KelError.
    virtual void Reboot();

    // Processors, by number from 0. A mask has a flag for each processor up to the last one in it,
    // however many the machine has: large servers have hundreds.
    virtual int CurrentCpu();
    /// The processors that the process may run on: the main thread's set, not the caller's, so
    /// that a test thread that pinned itself to one processor gets the whole set back with it.
    virtual std::vector<bool> CpuAvailMask();
    /// Lets the calling thread run on the mask's processors; raises a KelError titled "Processor
    /// Affinity Not Set" when the kernel refuses them.
    virtual void SetAffinity(const std::vector<bool>& mask);

    // The memory board controller's I2C channels; each raises a KelError on failure.
    virtual bool HasBoardController() { return false; }
    virtual void OpenI2cChannel(int channel);
    virtual void ReadI2c(int channel, int address, uint8_t offset, uint8_t* buffer, int count);
    virtual void CloseI2cChannel(int channel);
    /// The scan chain's board bits: 0x40 board 1 missing, 0x80 board 2 missing.
    virtual uint16_t ScanChainBoardBits() { return 0; }

    // Time: a simulated machine's waits advance its clock and take no time.
    virtual void Sleep(unsigned int milliseconds);
    /// Monotonic ticks, TicksPerSecond() of them a second.
    virtual uint64_t Ticks();
    virtual uint64_t TicksPerSecond() { return 1000000; }
    /// Seconds since the epoch.
    virtual long ClockTime();

protected:
    /// The kernel's sched_getaffinity and sched_setaffinity, each 0 or -1 with errno set; a test's
    /// machine plays them to have processors that this one has not.
    virtual int KernelGetAffinity(pid_t pid, size_t bytes, cpu_set_t* set);
    virtual int KernelSetAffinity(pid_t pid, size_t bytes, const cpu_set_t* set);
};

/// The current machine; chosen at first use from QUENLAR_MACHINE. A description file that is
/// missing or wrong raises a KelError naming the file and the element.
Machine& CurrentMachine();
/// Makes machine the current one and returns the one it replaces (null if none was chosen yet).
std::unique_ptr<Machine> InstallMachine(std::unique_ptr<Machine> machine);

}  // namespace host
