// The memory test component: the SMBIOS memory inventory, the memory totals and the one
// total memory device.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "framework/test_component.h"
#include "memory/mem_device.h"

class MemoryTestComponent : public Stored<MemoryTestComponent, TestComponent> {
public:
    static constexpr int kMaxMemDevices = 128;

    MemoryTestComponent() = default;
    explicit MemoryTestComponent(const std::string& text);
    MemoryTestComponent(const MemoryTestComponent& other);
    MemoryTestComponent& operator=(const MemoryTestComponent& other);
    ~MemoryTestComponent() override;

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "MemoryTestComponent"; }
    void Initialize() override;
    std::string Catalog() override;
    std::string ID() override;

    void CreateDevices();
    void GetMemoryInfoFromSMBIOS();
    /// Names every record's bank and DIMM from its locators.
    void ParseDimmInfo();
    /// The DIMM name of the record at index: from its device locator, else from its bank locator,
    /// else from its place in the table.
    std::string ParseSingleDimmNumber(int index, const std::string& deviceLocator, const std::string& bankLocator);
    /// The board of a record, 0 to 9; the device locator alone says it.
    int ParseSingleDimmBank(int index, const std::string& deviceLocator, const std::string& bankLocator);
    /// The record's last word and its number on its board, from its DIMM name.
    void SetModuleNumber(MemDevice* record);
    /// Normalises a locator text in place ("DIMM01" becomes "DIMM 1"). The text may grow by one
    /// character, for which the buffer must have room.
    void FormatBankDimmString(char* text);

    uint64_t GetTotalMemoryKbytes() const { return TotalMemoryKbytes; }
    void SetTotalMemoryKbytes(uint64_t kilobytes) { TotalMemoryKbytes = kilobytes; }
    void SetTotalMemory(const std::string& text) { TotalMemory = text; }

    bool eccMemory = false;
    uint64_t TotalMemoryKbytes = 0;
    std::string TotalMemory;
    uint16_t hostCreated = 0;
    bool paeEnabled = false;
    uint16_t MemDeviceCount = 0;
    std::array<MemDevice*, kMaxMemDevices> pMemDevices{};

private:
    void DeleteMemDevices();
};

/// The process's memory component, or null.
MemoryTestComponent* GetMemoryTestComponent();
