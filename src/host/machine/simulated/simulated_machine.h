// A whole server played from a description file, with state: what is written to it reads back.
// It has only what its file names, and its waits take no time.
//
// The description:
//
//   <machine product="Server 100" id="0x0A2C" factory="0" online="1" diagsCD="0" surveyOnly="0"
//            health="0" ipmi="0">
//     <smbios dump="server-six-dimms.bin"/>
//     <sysconf file="sysconf.xml"/>
//     <pci bus="0" device="0x10" function="1">
//       <register offset="0x00" width="4" value="0x25F08086"/>
//     </pci>
//     <port address="0xCA0" width="1" value="0x00"/>
//   </machine>
//
// <machine> gives the identity and the modes. product and id are absent unless given; the modes
// are flags, "0" or "1", and all are off but online.
//
// <smbios> gives the firmware tables, once: either a dump in the form that the usual dumping
// tools write (entry point at byte 0), or the structures one by one:
//     <smbios>
//       <structure type="17" handle="0x1100" data="00 10 FE FF 48 00 40 00 00 04 09 00 01 02 18 80 00 35 05"
//                  strings="PROC 1 DIMM 1|BANK 0"/>
//     </smbios>
//   data is the formatted area after the four-byte header, in hexadecimal bytes; strings are
//   separated by '|' and numbered from 1. OEM structures (types 208 and 227) are decoded.
//
// <sysconf> gives the configuration database, once: inline as its children, or in a file.
//
// <pci> describes one function; its <register> children set registers by byte offset (width 1,
// 2 or 4), and every other register reads 0. A function not described reads all ones.
//
// <port> describes one port of width 1 or 2 and its value. A port not described reads all ones.
//
// Numbers are decimal, or hexadecimal after 0x. A path is relative to the description's file,
// or absolute. An element or attribute not listed here, a bad number or a missing file raises a
// KelError that names the file and the element.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "host/machine/machine.h"
#include "host/machine/simulated/simulated_clock.h"
#include "host/machine/simulated/simulated_pci.h"
#include "host/machine/simulated/simulated_ports.h"
#include "host/machine/simulated/simulated_smbios.h"
#include "host/machine/simulated/simulated_sysconf.h"

namespace host {

/// The identity and modes that <machine> gives.
struct SimulatedModes {
    std::optional<std::string> product;
    std::optional<uint16_t> id;
    bool factory = false;
    bool online = true;
    bool diagsCD = false;
    bool surveyOnly = false;
    bool health = false;
    bool ipmi = false;
};

class SimulatedMachine : public Machine {
public:
    /// Reads the description; raises a KelError naming the file and the element at a fault.
    explicit SimulatedMachine(const std::string& descriptionFile);

    bool IsSimulated() const override { return true; }

    std::string SmbiosXml() override;

    bool IsFactory() override { return mModes.factory; }
    bool IsDiagsCD() override { return mModes.diagsCD; }
    bool IsOnline() override { return mModes.online; }
    bool IsSurveyOnly() override { return mModes.surveyOnly; }
    bool IsHealthAvailable() override { return mModes.health; }
    bool IsIpmiAvailable() override { return mModes.ipmi; }

    std::string SysConfXml() override;
    std::optional<uint16_t> MachineId() override { return mModes.id; }
    std::optional<std::string> ProductName() override { return mModes.product; }

    uint32_t ReadPciConfig(int bus, int device, int function, int offset, int width) override;
    void WritePciConfig(int bus, int device, int function, int offset, int width, uint32_t value) override;
    std::string PciSummaryXml() override;

    uint32_t ReadPort(uint16_t port, int width) override;
    void WritePort(uint16_t port, int width, uint32_t value) override;

    void Sleep(unsigned int milliseconds) override { mClock.Sleep(milliseconds); }
    uint64_t Ticks() override { return mClock.Ticks(); }
    long ClockTime() override { return mClock.ClockTime(); }

private:
    void Load(const DescriptionElement& machine);

    SimulatedModes mModes;
    SimulatedClock mClock;

    // The subjects, each filled from the elements of its tag. The lock keeps the state of those
    // that change consistent between threads.
    std::mutex mLock;
    SimulatedSmbios mSmbios;
    SimulatedSysconf mSysconf;
    SimulatedPci mPci;
    SimulatedPorts mPorts;
};

}  // namespace host
