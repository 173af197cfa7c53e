// The identification believes the firmware's tables as far as they go, and no further: a real
// table is read by the standard's structures only, and a table that places no memory in a
// system-memory array gives way to the kernel's figures.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/machine/linux/linux_machine.h"
#include "host/machine/simulated/simulated_machine.h"
#include "host/names.h"
#include "host/smbios/smbios.h"
#include "host/text.h"
#include "host/xml.h"
#include "memory/memory_test_component.h"
#include "memory/support/component_run.h"
#include "memory/support/memory_machine.h"
#include "quenlar/quenlar.h"

namespace {

using memory_test::Execute;
using memory_test::InstalledMachine;
using memory_test::StartComponent;
using memory_test::WorkingDirectory;

constexpr uint16_t kArrayHandle = 0x1000, kDeviceHandle = 0x1100, kProcessorHandle = 0x0400;

/// A memory device's formatted area: its array, 72-bit DIMM of size megabytes, and locator strings.
std::vector<uint8_t> MemoryDevice(uint16_t array, uint16_t megabytes) {
    return {static_cast<uint8_t>(array),
            static_cast<uint8_t>(array >> 8),
            0xFE,
            0xFF,  // no error information
            72,
            0,  // total width
            64,
            0,  // data width
            static_cast<uint8_t>(megabytes),
            static_cast<uint8_t>(megabytes >> 8),
            0x09,  // DIMM
            0x00,
            0x01,  // locator: string 1
            0x02,  // bank locator: string 2
            0x18};
}

/// One system-memory array with one 8 GiB module in it.
host::SmbiosBuilder OneModule() {
    host::SmbiosBuilder tables;
    tables.Add(16, kArrayHandle, {0x03, 0x03, 0x06, 0x00, 0x00, 0x00, 0x02, 0xFE, 0xFF, 0x01, 0x00});
    tables.Add(17, kDeviceHandle, MemoryDevice(kArrayHandle, 8192), {"DIMM A1", "BANK 0"});
    return tables;
}

/// The caption of the id reply's property, or "(none)".
std::string IdProperty(const XmlObject& reply, const char* name) {
    return reply.GetXpathValue(strprintf("device/property[@name='%s']/@value", name), "(none)");
}

class FirmwareTables : public testing::Test {
protected:
    ~FirmwareTables() override { Uninitialize(nullptr); }

    /// The id reply on the machine that the description describes.
    XmlObject IdentifyOn(const std::string& description) {
        const std::filesystem::path file = directory / "machine.xml";
        std::ofstream(file) << description;
        installed = std::make_unique<InstalledMachine>(std::make_unique<host::SimulatedMachine>(file.string()));
        StartComponent();
        return XmlObject(Execute("<id/>"));
    }

    void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path path = directory / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    WorkingDirectory directory;
    std::unique_ptr<InstalledMachine> installed;
};

// Another maker numbers its own structures 208 and 227 as well: one server's type 208 starts
// with a 2, which read as ours would be an asymmetric dual-channel mode, and a 227 whose bytes 6
// and 7 happen to name the module would place its SPD on the board controller's channels.
TEST_F(FirmwareTables, ADumpsMakerStructuresAreNotReadAsOurs) {
    host::SmbiosBuilder tables = OneModule();
    tables.Add(208, 0xD000, {0x02, 0x00, 0x31, 0x00, 0x00, 0x00, 0x00, 0x00});
    tables.Add(227, 0xE300, {0x00, 0x00, 0x00, 0x11, 0x03, 0xA0, 0x00});
    WriteFile("tables.bin", tables.BuildDump());

    const XmlObject reply = IdentifyOn(R"(<machine online="0"><smbios dump="tables.bin"/></machine>)");
    EXPECT_EQ(IdProperty(reply, "dualInfo1"), "(none)");
    const MemoryTestComponent& component = *GetMemoryTestComponent();
    ASSERT_EQ(component.MemDeviceCount, 1);
    EXPECT_EQ(component.pMemDevices[0]->i2cAddress, 0);
}

TEST_F(FirmwareTables, StructuresListedByHandAreReadAsOurs) {
    const XmlObject reply = IdentifyOn(
        R"(<machine online="0"><smbios>
             <structure type="16" handle="0x1000" data="03 03 06 00 00 00 02 FE FF 01 00"/>
             <structure type="17" handle="0x1100" data="00 10 FE FF 48 00 40 00 00 20 09 00 01 02 18"
                        strings="DIMM A1|BANK 0"/>
             <structure type="208" handle="0xD000" data="02"/>
             <structure type="227" handle="0xE300" data="00 00 00 11 03 A0 00"/>
           </smbios></machine>)");
    EXPECT_EQ(IdProperty(reply, "dualInfo1"), "Yes - Asymmetric Mode");
    const MemoryTestComponent& component = *GetMemoryTestComponent();
    ASSERT_EQ(component.MemDeviceCount, 1);
    EXPECT_EQ(component.pMemDevices[0]->i2cChannel, 3);
    EXPECT_EQ(component.pMemDevices[0]->i2cAddress, 0xA0);
}

// One widespread hypervisor lists its memory devices in an array whose handle is a processor's.
// Counted from such tables the machine would have no memory, and no pattern test could run.
TEST_F(FirmwareTables, TablesThatPlaceNoMemoryInASystemMemoryArrayGiveWayToTheKernelsFigures) {
    host::SmbiosBuilder tables;
    tables.Add(4, kProcessorHandle, {0x01, 0x03, 0x02}, {"CPU #000"});
    tables.Add(16, kArrayHandle, {0x03, 0x03, 0x06, 0x00, 0x00, 0x00, 0x02, 0xFE, 0xFF, 0x00, 0x00});
    for (uint16_t device = 0; device < 3; ++device) {
        tables.Add(17, static_cast<uint16_t>(kDeviceHandle + device), MemoryDevice(kProcessorHandle, 8192),
                   {"RAM slot #" + std::to_string(device), "RAM slot #" + std::to_string(device)});
    }
    const host::SmbiosTables firmware = tables.Build();
    WriteFile("root/sys/firmware/dmi/tables/smbios_entry_point", firmware.entryPoint);
    WriteFile("root/sys/firmware/dmi/tables/DMI", firmware.table);
    const std::string blockBytes = "8000000\n";  // 128 MiB, eight of them online
    WriteFile("root/sys/devices/system/memory/block_size_bytes", {blockBytes.begin(), blockBytes.end()});
    for (int block = 0; block < 8; ++block)
        WriteFile(strprintf("root/sys/devices/system/memory/memory%d/online", block), {'1', '\n'});
    installed = std::make_unique<InstalledMachine>(std::make_unique<host::LinuxMachine>((directory / "root").string()));

    StartComponent();
    Execute("<id/>");
    const MemoryTestComponent& component = *GetMemoryTestComponent();
    EXPECT_EQ(component.TotalMemoryKbytes, uint64_t{1} << 20);
    EXPECT_EQ(component.TotalMemory, "1024 Mbytes");
    ASSERT_EQ(component.MemDeviceCount, 1);
    EXPECT_EQ(component.pMemDevices[0]->deviceLocator, "System memory (reported by the kernel, not by the firmware)");
}

}  // namespace
