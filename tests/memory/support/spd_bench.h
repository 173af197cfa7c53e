// A bench for the SPD paths: a machine whose DIMMs answer through the resilient-memory driver,
// the memory board controller's I2C channels, the management controller's private buses and an
// SMBus controller's ports, as the hardware would; SPD images to put in them; a memory component
// with the records a case gives; and a working directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/hardware.h"
#include "host/machine/machine.h"
#include "host/xml.h"
#include "memory/mem_device.h"
#include "memory/memory_test_component.h"

namespace spd_bench {

using Image = std::array<unsigned char, 256>;

/// An image of the memory type, zero but for the bytes given.
inline Image SpdImage(uint8_t memoryType, std::initializer_list<std::pair<int, uint8_t>> bytes = {}) {
    Image image{};
    image[2] = memoryType;
    for (const auto& [offset, value] : bytes) image[offset] = value;
    return image;
}

/// A driver's record of a present module with that image.
_RESMEM_DIMM_CONFIG DriverRecord(int card, int dimm, const Image& image, bool validSpd = true);

class DimmMachine : public host::Machine {
public:
    using Location = std::pair<int, int>;  // I2C channel and address; IPMI bus byte and address

    std::string SmbiosXml() override { return "<structure name='SMBIOS'/>"; }
    bool IsFactory() override { return factory; }
    bool IsHealthAvailable() override { return health; }
    void Sleep(unsigned int milliseconds) override { sleptMs += milliseconds; }

    // The resilient-memory driver: DIMM records by card and DIMM, card states by card index.
    bool ReadResMemRecord(ResMemRecord kind, int cartridge, int dimm, std::vector<uint8_t>& out) override;
    bool CardAndDimmCount(int& cards, int& dimms, int& first) override;

    // The memory board controller.
    bool HasBoardController() override { return boardController; }
    void OpenI2cChannel(int channel) override;
    void ReadI2c(int channel, int address, uint8_t offset, uint8_t* buffer, int count) override;
    void CloseI2cChannel(int channel) override;

    // The management controller's Master Write-Read.
    std::optional<host::IpmiReply> SendIpmi(uint8_t netFn, uint8_t command, const std::vector<uint8_t>& data) override;

    // The SMBus controller at smbusBase; the POST code port reads all ones.
    uint32_t ReadPort(uint16_t port, int width) override;
    void WritePort(uint16_t port, int width, uint32_t value) override;

    bool factory = false;
    bool health = false;
    unsigned long sleptMs = 0;

    std::map<Location, _RESMEM_DIMM_CONFIG> driverDimms;
    std::map<int, uint32_t> cardStates;
    std::optional<std::array<int, 3>> cardAndDimmCount;  // cards, DIMMs, first card

    bool boardController = false;
    bool refuseOpen = false;
    bool refuseClose = false;
    std::map<Location, Image> i2cEeproms;
    std::vector<std::string> i2cEvents;  // "open 2", "read 2 A0 10", "close 2"

    std::map<Location, Image> ipmiEeproms;
    int ipmiAnswersLeft = -1;  // answers before the controller falls silent; -1 never
    std::vector<std::vector<uint8_t>> ipmiRequests;

    uint16_t smbusBase = 0x5000;
    std::map<uint8_t, Image> smbusEeproms;  // by 8-bit address
    std::deque<uint8_t> statusScript;       // status reads to give before the controller's own
    int statusReads = 0;
    std::vector<uint8_t> probedAddresses;  // the addresses of transactions that follow a probe

private:
    std::map<Location, uint8_t> mIpmiCounters;  // each EEPROM's address counter
    bool mProbing = false;
    uint8_t mSmbusAddress = 0;
    uint8_t mSmbusCommand = 0;
    uint8_t mSmbusStatus = 0;
    uint8_t mSmbusData = 0xFF;
};

/// The machine and the memory component as the process's own, in a working directory of their
/// own, for the length of one test.
class SpdBench : public testing::Test {
protected:
    SpdBench();
    ~SpdBench() override;

    /// Appends a memory device record.
    MemDevice& AddRecord(int bank, int module, const std::string& dimmName, uint64_t sizeK = 1048576);
    void ClearRecords();
    /// The file's whole text; empty when it does not exist.
    static std::string ReadFile(const std::string& name);
    static void WriteFile(const std::string& name, const std::string& text);

private:
    std::unique_ptr<host::Machine> mPreviousMachine;
    std::filesystem::path mDirectory;
    std::filesystem::path mPreviousDirectory;

protected:
    DimmMachine& machine;
    MemoryTestComponent component;
};

/// The value of the element's property child of that name; empty when there is none.
std::string PropertyValue(const XmlObject& element, const std::string& name);
/// The names of the element's children, in order.
std::vector<std::string> ChildNames(const XmlObject& element);
/// The child with that name attribute; fails the test when there is none.
const XmlObject& Child(const XmlObject& element, const std::string& name);

}  // namespace spd_bench
