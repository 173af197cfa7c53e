// What the memory component's tests share: SMBIOS memory tables built in the test, a machine that
// plays them with SPD bytes and waits that take no time, and a working directory of the test's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include "host/machine/machine.h"
#include "host/persist.h"
#include "host/smbios/smbios.h"

namespace memory_test {

constexpr uint8_t kSystemMemory = 3, kVideoMemory = 4;
constexpr uint8_t kDdr3 = 0x18;

/// One memory device as a test describes it; the defaults make an 8 GiB DDR3 module.
struct Dimm {
    uint16_t array = 0x1000;
    std::string locator = "DIMM 1";
    std::string bank = "BANK 0";
    uint16_t size = 8192;  // the SMBIOS size word
    std::optional<uint32_t> extendedSize = std::nullopt;
    uint16_t totalWidth = 64;
    uint16_t dataWidth = 64;
    uint16_t speed = 1333;
    uint8_t type = kDdr3;
    bool withSpeed = true;  // false: a structure of SMBIOS 2.1, which ends before the speed
};

/// SMBIOS memory structures, each given the next handle of its kind.
class MemoryTables {
public:
    MemoryTables& Array(uint16_t handle, uint8_t use = kSystemMemory);
    /// Returns the device's handle, which Mapping and SpdLocation take.
    uint16_t Device(const Dimm& dimm);
    MemoryTables& Mapping(uint32_t startKilobytes, uint32_t endKilobytes, uint16_t device);
    /// The board controller's channel, address and a third byte for each of the device's SPDs.
    MemoryTables& SpdLocation(uint16_t device, const std::vector<std::vector<uint8_t>>& locations);
    /// The host's SMBIOS document of the tables, OEM structures included.
    std::string Xml() const;
    /// The entry point and the table, as the firmware hands them to the kernel.
    host::SmbiosTables Tables() const { return mBuilder.Build(); }

private:
    host::SmbiosBuilder mBuilder;
    uint16_t mNextDevice = 0x1100;
    uint16_t mNextOther = 0x2000;
};

/// A machine with the given SMBIOS document and SPD bytes, and nothing else.
class MemoryMachine : public host::Machine {
public:
    explicit MemoryMachine(std::string smbios = MemoryTables().Xml()) : smbios(std::move(smbios)) {}

    std::string SmbiosXml() override { return smbios; }
    bool IsOnline() override { return online; }
    bool IsHealthAvailable() override { return health; }
    std::optional<uint16_t> MachineId() override { return 0x0A2C; }
    bool ReadResMemRecord(ResMemRecord kind, int card, int dimm, std::vector<uint8_t>& out) override;
    std::optional<uint8_t> ReadSpdByte(int board, int dimm, int offset) override;
    void Sleep(unsigned int) override {}

    std::string smbios;
    bool online = true;
    bool health = false;
    /// What the resilient-memory driver answers for any DIMM; nothing when it does not answer.
    std::optional<std::vector<uint8_t>> dimmConfig;
    /// The card and DIMM of each DIMM record asked for.
    std::vector<std::pair<int, int>> dimmConfigReads;
    /// By board, DIMM and offset; a byte not given cannot be read.
    std::map<std::tuple<int, int, int>, uint8_t> spd;
    /// Every SPD byte asked for, in order.
    std::vector<std::tuple<int, int, int>> spdReads;
};

/// Makes a machine the current one for the test's length, then puts the one before it back.
class InstalledMachine {
public:
    explicit InstalledMachine(std::unique_ptr<host::Machine> machine);
    InstalledMachine(const InstalledMachine&) = delete;
    InstalledMachine& operator=(const InstalledMachine&) = delete;
    ~InstalledMachine();

private:
    std::unique_ptr<host::Machine> mPrevious;
};

/// A fresh directory as the working directory, where the component reads and writes its files;
/// afterwards the directory before it is the working one again and this one is gone.
class WorkingDirectory {
public:
    WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    ~WorkingDirectory();

    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }

private:
    std::filesystem::path mPrevious;
    std::filesystem::path mPath;
};

/// The class of the object itself, not of the pointer's type.
inline const std::type_info& DynamicType(const Persistent& object) {
    return typeid(object);
}

}  // namespace memory_test
