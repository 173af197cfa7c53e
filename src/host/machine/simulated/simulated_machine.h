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
//   separated by '|' and numbered from 1. OEM structures (types 208 and 227) listed so are decoded
//   as ours; in a dump they are another maker's, and left out.
//
// <sysconf> gives the configuration database, once: inline as its children, or in a file.
//
// <pci> describes one function; its <register> children set registers by byte offset (width 1,
// 2 or 4), and every other register reads 0. A function not described reads all ones.
//
// <port> describes one port of width 1 or 2 and its value. A port not described reads all ones.
//
// <eeprom> is one DIMM's SPD EEPROM and says where it answers; one part reached by two roads
// keeps one content, so that a byte written by ROM call reads back over I2C:
//     <eeprom board="1" dimm="1"                         ROM calls and the driver's DIMM records
//             i2cChannel="0" i2cAddress="0xA0"           behind the memory board controller
//             ipmiChannel="0" ipmiBus="2" ipmiAddress="0xA0"  a management controller's private bus
//             smbusAddress="0xA2"                        the SMBus controller
//             image="dimm1.spd"/>
//   Each group of attributes is given whole or not at all, and at least one group. The SPD is
//   image, a file of 256 bytes, or data, up to 256 bytes in hexadecimal as for <structure>, the
//   rest erased (0xFF). Board 0 is the system board, n memory board n; DIMMs count from 1.
//   Reads go on from where the last one stopped, as the part's address register does.
//   writeProtected="1" makes the part refuse every write, by ROM call or IPMI.
//   thermalSensor="0x01F0" gives the DIMM a JC-42.4 thermal sensor on the EEPROM's I2C channel at
//   its address less 0x70 (0xA0 gives 0x30), whose temperature register (5) holds that word: the
//   alarm flags in bits 15 to 13, then sixteenths of a degree Celsius in two's complement, so
//   that 0x01F0 is 31 degrees, 0x05F0 95 and 0x1FF8 -0.5. Its other registers read 0.
//
// <resilientMemory> is the resilient-memory driver, which answers while health is "1":
//     <resilientMemory cards="2" dimms="4" first="0">
//       <property name="numberOfCartridges" caption="Number of cartridges" value="2"/>
//       <record kind="cartridge" cartridge="0" data="00 00 00 00 02 00 00 00"/>
//       <dimm board="1" dimm="1"/>
//       <dimm board="1" dimm="2" validSpd="0"/>
//     </resilientMemory>
//   cards, dimms and first, given together, are its card and DIMM counts. The <property>
//   elements are its properties. A <record> holds the bytes of one of its records: kind
//   "config" or "status", "cartridge" with the cartridge index that the status call takes,
//   "dimmStatus" with cartridge and dimm; a record not given is not answered. A <dimm> makes it
//   answer the DIMM call for that board and DIMM: present (default "1") and validSpd (default
//   present) set the record's flags, and a valid SPD is read from the <eeprom> at that board and
//   DIMM when the call is made.
//   The driver also keeps the management event log and reaches the firmware's error injection:
//     <resilientMemory>
//       <event class="3" code="1"/>
//       <injection result="0">
//         <event class="3" code="8" after="20000"/>
//         <record kind="status" data="08" after="20000"/>
//         <record kind="dimmStatus" cartridge="1" dimm="1" after="20000"/>
//       </injection>
//     </resilientMemory>
//   An <event> is one event of the log by its class and code, logged from the start. <injection>
//   is what injecting memory errors does: result is the firmware's status (default 0; a negative
//   number is written with its sign). An injection that succeeds starts the changes of its
//   children, each once its after milliseconds (default 0) have passed on the machine's clock:
//   an <event> is logged, a <record> replaces the record of its kind, cartridge and DIMM, or,
//   without data, the driver no longer answers for it; of two changes of one record, the later
//   one holds. The first injection that succeeds starts the changes, later ones add nothing.
//   Without <injection> the driver takes no injection request.
//
// <boardController channels="4" scanChain="0x40"/> is the memory board controller, with I2C
// channels 0 to channels - 1 and the scan chain's board bits (0x40 board 1 missing, 0x80 board
// 2 missing; default 0). A channel must be opened before it is read and is open once at a time;
// an address where no <eeprom> or thermal sensor answers raises "No ACK From I2C Device".
//
// With ipmi="1" a management controller answers IPMI requests: a Master Write-Read (network
// function 0x06, command 0x52) on a private bus from the <eeprom> at its channel, bus and
// address, with completion code 0; a device that is not there with 0x83, any other request with
// 0xC1. The OEM request of the SPD error log (network function 0x36, command 0x07) reaches the
// <eeprom> at a board and DIMM: data 1 (read), board, DIMM, SPD byte, 1 answers 1 and the byte;
// 2 (write), board, DIMM, SPD byte, 1, value writes it. No EEPROM there answers 0xCB, a
// write-protected one refuses the write with 0xD5.
//
// <smbusController ioBase="0xE400"/> is the SMBus host controller, 64 byte registers from its
// I/O base: writing protocol 7 to base + 0 reads the byte at the offset in base + 3 from the
// <eeprom> whose smbusAddress is in base + 2; base + 1 then reads 0x80 and base + 4 the byte, or
// base + 1 reads 0x90 when nothing answered. Writing ones to base + 1 clears those bits.
//
// <variable name="VZTMTE" data="01"/> is one firmware variable, its bytes in hexadecimal; a
// variable that is set reads back.
//
// <firmware selfTest="fails"> is the system firmware's part of a reboot, after which the machine
// runs on; without <firmware> the machine cannot be restarted. While the memory self test is
// armed (the first byte of VZTDIAG is 1) each reboot runs the tests that VZTMTC selects and
// writes VZTMTF, the mask of those completed, and VZTMTR, the error count and records:
//     <firmware selfTest="fails">
//       <error board="1" dimm="2" type="correctable" dq="5" address="0x7F3A1000"
//              data="0x00000000FFFFFFFF"/>
//     </firmware>
//   selfTest "passes" (the default) completes every test and finds nothing; "incomplete"
//   completes only those also in its mask completed (default 0) and finds nothing; "fails"
//   completes every test and reports one record for each <error>, in order, 255 at most. An
//   <error> names the failing module by board and dimm, and its type is "correctable" or
//   "uncorrectable" (default); dq, the failing data line, address and data, what was read, are
//   given when the firmware knows them. Each record names the first selected test, the seed of
//   VZTMTS and the first loop.
//
// <pciLedPanel device="0x0B" value="0x11"/> is a memory LED panel behind register 0x8A of PCI
// function 0:device.1, which it answers for whole (its other registers read 0); value is the
// LED register's at power-up (default 0). <portLedPanel banks="00 81 00 FF"/> is the panel of
// four banks of eight amber LEDs at the ports 0xC00 to 0xC03, a bit an LED, with each bank's
// byte at power-up (default all dark). How the LEDs are wired is told in
// simulated_pci_led_panel.h and simulated_port_led_panel.h. With debug output on, a panel tells
// each picture that stays long enough to be seen, so that a person can count its flashes
// (led_record.h).
//
// <ecc threshold="16"><corrected board="1" dimm="2"/></ecc> is the firmware's report of the
// memory errors that it corrects: its ECC threshold, which reads back what is set, and
// optionally a corrected error that it has logged. A machine without it keeps no such report.
//
// Numbers are decimal, or hexadecimal after 0x. A path is relative to the description's file,
// or absolute. An element or attribute not listed here, a bad number, or a named file that is
// missing, is no regular file (a FIFO, a device) or is larger than its kind can be (an SMBIOS
// dump 1 MiB, an SPD image 256 bytes, a configuration database 64 MiB) raises a KelError that
// names the file and the element.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/machine/file_version.h"
#include "host/machine/machine.h"
#include "host/machine/simulated/simulated_board_controller.h"
#include "host/machine/simulated/simulated_clock.h"
#include "host/machine/simulated/simulated_ecc.h"
#include "host/machine/simulated/simulated_eeproms.h"
#include "host/machine/simulated/simulated_firmware.h"
#include "host/machine/simulated/simulated_led_panels.h"
#include "host/machine/simulated/simulated_management_controller.h"
#include "host/machine/simulated/simulated_pci.h"
#include "host/machine/simulated/simulated_ports.h"
#include "host/machine/simulated/simulated_resilient_memory.h"
#include "host/machine/simulated/simulated_smbios.h"
#include "host/machine/simulated/simulated_smbus_controller.h"
#include "host/machine/simulated/simulated_sysconf.h"
#include "host/machine/simulated/simulated_variables.h"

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
    /// With filesRead given, the files that it read are added to it (see Description).
    explicit SimulatedMachine(const std::string& descriptionFile, FileVersions* filesRead = nullptr);

    bool IsSimulated() const override { return true; }
    /// None that its modules hold: the memory under test is this machine's.
    uint64_t PhysicalAddress(const void* address) override;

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

    std::optional<std::vector<MemoryErrorCount>> MemoryErrorCounts() override;
    std::optional<unsigned int> EccThreshold() override;
    void SetEccThreshold(unsigned int threshold) override;

    std::string ResilientMemoryXml() override;
    bool ReadResMemRecord(ResMemRecord kind, int cartridge, int dimm, std::vector<uint8_t>& out) override;
    bool CardAndDimmCount(int& cards, int& dimms, int& first) override;
    /// The management driver's event log: true when it holds an event of that class and code.
    bool HasManagementEvent(uint16_t eventClass, uint16_t code);
    /// Has the firmware inject memory errors, as its test call or the board's injection switch
    /// does: the firmware's status, or nullopt when no driver takes the request.
    std::optional<int> InjectMemoryErrors();

    std::optional<uint8_t> ReadSpdByte(int board, int dimm, int offset) override;
    bool WriteSpdByte(int board, int dimm, int offset, uint8_t value) override;

    std::optional<IpmiReply> SendIpmi(uint8_t netFn, uint8_t command, const std::vector<uint8_t>& data) override;

    std::optional<std::vector<uint8_t>> GetVariable(const std::string& name) override;
    bool SetVariable(const std::string& name, const std::vector<uint8_t>& value) override;
    /// Runs the firmware's part of a restart; refuses as any machine does without a firmware.
    void Reboot() override;

    bool HasBoardController() override { return mBoardController.Present(); }
    void OpenI2cChannel(int channel) override;
    void ReadI2c(int channel, int address, uint8_t offset, uint8_t* buffer, int count) override;
    void CloseI2cChannel(int channel) override;
    uint16_t ScanChainBoardBits() override { return mBoardController.ScanChainBoardBits(); }
    /// The board controller's channels that are open now, and how many openings there were.
    std::set<int> OpenI2cChannels();
    int I2cChannelOpenings();
    /// What someone watching the memory LED panels saw since they last looked, panel by panel.
    std::vector<LedPanelSighting> LookAtLedPanels();

    void Sleep(unsigned int milliseconds) override;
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
    SimulatedEeproms mEeproms;  // before the buses that reach them
    SimulatedResilientMemory mResilientMemory{mEeproms, mClock};
    SimulatedBoardController mBoardController{mEeproms};
    SimulatedManagementController mManagementController{mEeproms};
    SimulatedSmbusController mSmbusController{mEeproms};
    SimulatedVariables mVariables;
    SimulatedFirmware mFirmware{mVariables};
    SimulatedEcc mEcc;
    SimulatedLedPanels mLedPanels;
};

}  // namespace host
