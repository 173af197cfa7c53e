// The record of one memory device (a DIMM socket) that the firmware lists in a system-memory array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/persist.h"

/// A mapped address range in kilobytes, start inclusive, end exclusive.
struct KilobyteRange {
    uint64_t start = 0;
    uint64_t end = 0;
    bool operator==(const KilobyteRange&) const = default;
};

class MemDevice : public Stored<MemDevice, Persistent> {
public:
    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "MemDevice"; }

    /// True when one of the record's address ranges holds the physical address.
    bool Holds(uint64_t physicalAddress) const;
    /// Keeps one more range that the firmware maps to the device: the first two in their fields,
    /// any later one in furtherRanges.
    void AddRange(KilobyteRange range);
    /// False for the record that stands for the whole memory where the firmware lists none.
    bool IsModule() const;

    int dimmNumber = 0;      // the number after the first word of dimmName
    int hasSecondRange = 0;  // startAddr1/endAddr1 hold a second range
    int bankNumber = 0;      // 0 the system board, n memory board, cartridge or processor n
    int moduleNumber = 0;    // DIMM number within its board
    std::string moduleName;  // last word of dimmName
    // Mapped address ranges in kilobytes, start inclusive, end exclusive.
    uint64_t startAddr0 = 0;
    uint64_t endAddr0 = 0;
    uint64_t startAddr1 = 0;
    uint64_t endAddr1 = 0;
    uint64_t sizeK = 0;  // 0 is an empty socket
    uint64_t sizeK2 = 0;
    std::string deviceLocator;
    std::string bankLocator;  // the firmware's until naming makes it "Bank n"
    std::string dimmName;
    std::string memoryType;
    // The firmware's bank locator, kept past naming: it tells apart sockets that share a locator,
    // such as "DIMM 1" of channel A and of channel B.
    std::string firmwareBankLocator;
    std::string sizeKText;
    std::string sizeText;
    std::string speedText;
    bool eccMemory = false;
    // Where the DIMM's SPD EEPROM answers.
    uint8_t smbusAddress = 0;
    uint8_t i2cChannel = 0;
    uint8_t i2cAddress = 0;
    uint8_t i2cExtra = 0;
    uint8_t ipmiChannel = 0;
    uint8_t ipmiBus = 0;
    uint8_t ipmiAddress = 0;
    bool spdAvailable = false;
    // The third mapped range on, in the firmware's order: a module may be mapped below the hole
    // under 4 GiB, above it, and again far above.
    std::vector<KilobyteRange> furtherRanges;
};

/// The unit of a record's address ranges and sizes.
inline constexpr uint64_t kBytesPerKilobyte = 1024;

/// Orders records by DIMM number.
bool MemDeviceObjectCmp(const MemDevice* a, const MemDevice* b);

/// A record table as the tests and the ECC decoder are handed it: none for a null table or a count
/// below one.
inline std::span<MemDevice* const> MemDeviceTable(MemDevice** devices, int count) {
    if (devices == nullptr || count <= 0) return {};
    return {devices, static_cast<std::size_t>(count)};
}
