/*
 * Installs machines described in XML and checks what the host's hardware functions then answer:
 * PCI registers, I/O ports, identity, SMBIOS, the configuration database and the clock. A later
 * Install in the same test replaces the machine, which is how defaults and alternative
 * descriptions are compared. Files that a description names are written to the test's directory
 * before Install, because relative names are looked up beside the description. The last two tests
 * turn to descriptions that must be refused, with an error that tells the place and the problem.
 */
#include "host/machine/simulated/simulated_machine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>

#include "host/hardware.h"
#include "host/smbios/smbios.h"
#include "host/timing.h"
#include "host/xml.h"
#include "machine_test_support.h"

namespace {

using machine_test::ExpectRefused;

using SimulatedMachine = machine_test::SimulatedMachineTest;

TEST_F(SimulatedMachine, PciFunctionReadsItsRegistersKeepsWritesAndOthersReadAllOnes) {
    Install(R"(<machine>
                 <pci bus="0" device="0x10" function="1">
                   <register offset="0x00" width="4" value="0x25F08086"/>
                   <register offset="0x44" width="1" value="0x5A"/>
                 </pci>
               </machine>)");
    EXPECT_EQ(dvmGetPciConfigDWORD(0, 0x10, 1, 0x00), 0x25F08086u);
    // Registers are bytes in little-endian order: of 0x25F08086, the vendor 0x8086 lies at offset
    // 0 and the device 0x25F0 at offset 2.
    EXPECT_EQ(dvmGetPciConfigWORD(0, 0x10, 1, 0x02), 0x25F0);
    EXPECT_EQ(dvmGetPciConfigBYTE(0, 0x10, 1, 0x44), 0x5A);
    // Inside a described function, a register that the description leaves out reads as zero. All
    // ones are kept for functions that do not exist.
    EXPECT_EQ(dvmGetPciConfigDWORD(0, 0x10, 1, 0x80), 0u);

    dvmSetPciConfigDWORD(0, 0x10, 1, 0x80, 0x12345678);
    // Offset 0x81 is bits 8 to 15 of the register at 0x80, so 0xAB replaces the 56 of 0x12345678
    // and leaves its neighbours alone.
    dvmSetPciConfigBYTE(0, 0x10, 1, 0x81, 0xAB);
    EXPECT_EQ(dvmGetPciConfigDWORD(0, 0x10, 1, 0x80), 0x1234AB78u);

    // A write does not bring a missing function into being: the value is dropped and the register
    // still reads all ones.
    dvmSetPciConfigDWORD(0, 0x11, 0, 0x00, 0);
    EXPECT_EQ(dvmGetPciConfigDWORD(0, 0x11, 0, 0x00), 0xFFFFFFFFu);
    EXPECT_EQ(dvmGetPciConfigBYTE(0, 0x10, 2, 0x44), 0xFF);

    // The summary writes vendor and device ids in hexadecimal without a prefix, but bus, device
    // and function in decimal, so device 0x10 is found as 16.
    XmlObject summary(dvmGetPCISummary());
    const XmlObject* function = summary.FindFirstMatch("structure[$vendorId='8086' $deviceId='25f0']", "");
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->GetProperty("bus"), "0");
    EXPECT_EQ(function->GetProperty("device"), "16");
    EXPECT_EQ(function->GetProperty("function"), "1");
}

TEST_F(SimulatedMachine, PortReadsItsValueKeepsWritesAndOthersReadAllOnes) {
    Install(R"(<machine>
                 <port address="0xCA0" width="1" value="0x5A"/>
                 <port address="0xCA2" width="2" value="0x1234"/>
               </machine>)");
    EXPECT_EQ(dvmIoportinb(0xCA0), 0x5A);
    EXPECT_EQ(dvmIoportinw(0xCA2), 0x1234);
    // A port of width 2 also answers at its second address, with the high byte: 0x12 of 0x1234.
    EXPECT_EQ(dvmIoportinb(0xCA3), 0x12);
    EXPECT_EQ(dvmIoportinb(0xCA1), 0xFF);
    EXPECT_EQ(dvmIoportinw(0xCA0), 0xFF5A);  // the high byte has no port behind it

    dvmIoportoutw(0xCA2, 0xBEEF);
    dvmIoportoutb(0xCA0, 0x01);
    // No port lies at 0xCA1, so this byte is lost and the word at 0xCA0 reads 0xFF above the 0x01
    // just written.
    dvmIoportoutb(0xCA1, 0x02);
    EXPECT_EQ(dvmIoportinw(0xCA2), 0xBEEF);
    EXPECT_EQ(dvmIoportinw(0xCA0), 0xFF01);
}

TEST_F(SimulatedMachine, MachineElementGivesIdentityAndModes) {
    Install(R"(<machine product="Server 100" id="0x0A2C" factory="1" online="0" diagsCD="1" surveyOnly="1"
                        health="1" ipmi="1"/>)");
    EXPECT_TRUE(host::CurrentMachine().IsSimulated());
    EXPECT_EQ(dvmGetMachineId(), 0x0A2C);
    // The id becomes hexadecimal text without prefix or leading zero, the same form as the SYSTEM
    // key in the configuration database below.
    EXPECT_EQ(dvmGetMachineOrProductId(), "A2C");
    EXPECT_EQ(dvmGetProductName(), "Server 100");
    EXPECT_EQ(dvmIsFactory(), 1);
    EXPECT_EQ(dvmIsOnline(), 0);
    EXPECT_EQ(dvmIsDiagsCD(), 1);
    EXPECT_EQ(dvmIsSurveyOnly(), 1);
    EXPECT_TRUE(dvmIsHealthAvailable());
    EXPECT_TRUE(dvmIsIpmiAvailable());

    // With no attributes, asking for the id or the product name throws instead of giving an empty
    // value. The machine counts as online, and the other modes and drivers are off.
    Install("<machine/>");
    EXPECT_THROW(dvmGetMachineId(), std::exception);
    EXPECT_THROW(dvmGetProductName(), std::exception);
    EXPECT_EQ(dvmIsOnline(), 1);
    EXPECT_EQ(dvmIsFactory() + dvmIsDiagsCD() + dvmIsSurveyOnly(), 0);
    EXPECT_FALSE(dvmIsHealthAvailable() || dvmIsIpmiAvailable());
}

TEST_F(SimulatedMachine, SmbiosStructuresGivenByHandAreDecodedWithOurOemTypes) {
    // The data begins behind the four header bytes of an SMBIOS structure. For type 17, 00 10 is
    // the handle 0x1000 of the array above, 00 04 is the size 0x0400, hence 1024, and the later 01
    // and 02 are the numbers of the strings separated by the bar.
    Install(R"(<machine><smbios>
                 <structure type="16" handle="0x1000" data="03 03 03 00 00 00 02 FE FF 01 00"/>
                 <structure type="17" handle="0x1100" strings="PROC 1 DIMM 1|BANK 0"
                            data="00 10 FE FF 48 00 40 00 00 04 09 00 01 02 18 80 00 35 05"/>
                 <structure type="208" handle="0xD000" data="01"/>
               </smbios></machine>)");
    const XmlObject smbios(dvmGetSmbiosInfo());
    EXPECT_EQ(smbios.GetXpathValue("structure[@type='17']/property[@name='deviceLocator']/@value", ""),
              "PROC 1 DIMM 1");
    EXPECT_EQ(smbios.GetXpathValue("structure[@type='17']/property[@name='size']/@raw", ""), "1024");
    // Type 208 lies in the range from 128 to 255 that SMBIOS leaves to vendors, so a decoder
    // knowing only the standard types could not name it.
    EXPECT_NE(smbios.FindFirstMatch("structure[@type='208']", ""), nullptr);
}

TEST_F(SimulatedMachine, SmbiosDumpIsFoundBesideTheDescription) {
    const host::SmbiosTables built =
        host::SmbiosBuilder()
            .Add(17, 0x1100, {0x00, 0x10, 0xFE, 0xFF, 0x48, 0x00, 0x40, 0x00, 0x00, 0x08, 0x09, 0x00, 0x01, 0x00},
                 {"DIMM A1"})
            .Build();
    // The dump's form: the entry point at byte 0, pointing at the table behind it.
    constexpr size_t kTableOffset = 32, kAddressOffset = 0x10, kChecksumOffset = 0x05;
    std::vector<uint8_t> dump = built.entryPoint;
    // Stores the table's place as a 64-bit little-endian address: 0x20 followed by seven zero
    // bytes.
    for (size_t i = 0; i < 8; ++i) dump[kAddressOffset + i] = static_cast<uint8_t>(kTableOffset >> (8 * i));
    // The bytes of an entry point must add up to 0 modulo 256. The old checksum is cleared first
    // so that it does not enter the sum, and the new one is taken only after the address has
    // changed.
    dump[kChecksumOffset] = 0;
    dump[kChecksumOffset] = static_cast<uint8_t>(-std::accumulate(dump.begin(), dump.end(), 0));
    // Pads with zeros up to byte 32, where the address just written says the table begins.
    dump.resize(kTableOffset);
    dump.insert(dump.end(), built.table.begin(), built.table.end());
    directory.Write("dumps/server.bin", dump);

    Install(R"(<machine><smbios dump="dumps/server.bin"/></machine>)");
    const XmlObject smbios(dvmGetSmbiosInfo());
    EXPECT_EQ(smbios.GetXpathValue("structure[@type='17']/property[@name='deviceLocator']/@value", ""), "DIMM A1");
}

TEST_F(SimulatedMachine, ConfigurationDatabaseIsInlineOrInAFileBesideTheDescription) {
    const char* database = R"(<SYSTEM key="A2C"><APPARATUS name="IPMISPD" enable="1"/></SYSTEM>)";
    // The file has the same sysconf root as the inline form, so SYSTEM is found at the same level
    // either way.
    directory.Write("conf/sysconf.xml", std::string("<sysconf>") + database + "</sysconf>");
    for (const std::string& description : {std::string("<machine><sysconf>") + database + "</sysconf></machine>",
                                           std::string(R"(<machine><sysconf file="conf/sysconf.xml"/></machine>)")}) {
        Install(description);
        XmlObject parsed = dvmGetSysConfXml();
        const XmlObject* system = parsed.FindFirstMatch("SYSTEM", "@key='A2C'");
        ASSERT_NE(system, nullptr) << description;
        EXPECT_EQ(system->GetXpathValue("APPARATUS[@name='IPMISPD']/@enable", ""), "1");
    }
}

TEST_F(SimulatedMachine, WaitsAdvanceTheClockAndTakeNoTime) {
    Install("<machine/>");
    const auto realStart = std::chrono::steady_clock::now();
    const long clockStart = GetClockTime();
    const TickTimer timer;
    // Ten waits of 30000 ms make 300 simulated seconds. TickTimer and GetClockTime must both
    // follow the simulated clock, while the steady clock shows that hardly any real time went by.
    for (int i = 0; i < 10; ++i) SleepMS(30000);
    EXPECT_GE(timer.GetElapsedSeconds(), 300.0);
    EXPECT_GE(GetClockTime() - clockStart, 300);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
}

TEST_F(SimulatedMachine, FaultsNameTheFileAndTheElement) {
    // Many values lie just past a limit: device 32 comes after 31, four bytes at 0xFFE run beyond
    // the 0x1000 bytes of configuration space, 256 needs more than one byte, and a word at port
    // 0xFFFF has no second address. The strings "A||B" hold an empty one, which SMBIOS cannot
    // store because an empty string ends the set. Text that is not well-formed has no element to
    // name, so its place is empty.
    const struct {
        const char* description;
        const char* place;
        const char* problem;
    } cases[] = {
        {"<machine><disk/></machine>", "machine/disk:", "unknown element"},
        {R"(<machine colour="red"/>)", "machine:", "colour"},
        {R"(<machine factory="yes"/>)", "machine:", "factory"},
        {R"(<machine id="0x10000"/>)", "machine:", "id"},
        {R"(<machine><pci bus="0" device="32" function="0"/></machine>)", "machine/pci:", "device"},
        {R"(<machine><pci bus="0" device="0" function="0"><register offset="0" width="3" value="0"/></pci></machine>)",
         "machine/pci/register:", "width"},
        {R"(<machine><pci bus="0" device="0" function="0"><register offset="0xFFE" width="4" value="0"/></pci>)"
         "</machine>",
         "machine/pci/register:", "offset"},
        {R"(<machine><pci bus="0" device="0" function="0"><register offset="0" width="1" value="256"/></pci>)"
         "</machine>",
         "machine/pci/register:", "value"},
        {R"(<machine><pci bus="0" device="0" function="0"/><pci bus="0" device="0" function="0"/></machine>)",
         "machine/pci[2]:", "twice"},
        {R"(<machine><port address="0xFFFF" width="2" value="0"/></machine>)", "machine/port:", "address"},
        {R"(<machine><port address="0xCA0" value="0"/></machine>)", "machine/port:", "width"},
        {R"(<machine><smbios dump="missing.bin"/></machine>)", "machine/smbios:", "missing.bin"},
        {R"(<machine><smbios/><smbios/></machine>)", "machine/smbios[2]:", "one SMBIOS"},
        {R"(<machine><smbios><structure type="17" handle="1" data="0G"/></smbios></machine>)",
         "machine/smbios/structure:", "data"},
        {R"(<machine><smbios><structure type="1" handle="1" data="" strings="A||B"/></smbios></machine>)",
         "machine/smbios/structure:", "strings"},
        {R"(<machine><sysconf file="nowhere.xml"/></machine>)", "machine/sysconf:", "nowhere.xml"},
        {"<server/>", "machine:", "<server>"},
        {"<machine>", "", "well-formed"},
    };
    for (const auto& c : cases) ExpectRefused(directory, c.description, c.place, c.problem);
}

// A named file is read whole only where it is a file and no larger than its kind can be: a
// device never ends, and the bytes of an oversized file are not what the element says they are.
TEST_F(SimulatedMachine, NamedFilesThatAreNoFilesOrTooLargeForTheirKindAreRefused) {
    // Each file is a single byte over its limit: 1 MiB for a dump, 64 MiB for a database and 256
    // bytes for an EEPROM image. Setting the size alone avoids writing that much data.
    const std::string big = directory.Write("big.bin", "");
    std::filesystem::resize_file(big, (std::size_t{1} << 20) + 1);  // sparse
    const std::string database = directory.Write("sysconf.xml", "");
    std::filesystem::resize_file(database, (std::size_t{64} << 20) + 1);
    directory.Write("spd.bin", std::vector<uint8_t>(257, 0x11));
    std::filesystem::create_directories(directory / "folder");
    // The two devices fail in opposite ways when read, /dev/zero without end and /dev/null with
    // nothing, so both must be refused by their kind and not by their size. The message repeats
    // the name as the description gives it.
    const struct {
        const char* description;
        const char* place;
        const char* problem;
    } cases[] = {
        {R"(<machine><smbios dump="big.bin"/></machine>)", "machine/smbios:", "big.bin: larger than 1 MiB"},
        {R"(<machine><smbios dump="/dev/zero"/></machine>)", "machine/smbios:", "/dev/zero: not a regular file"},
        {R"(<machine><smbios dump="folder"/></machine>)", "machine/smbios:", "folder: not a regular file"},
        {R"(<machine><eeprom board="1" dimm="1" image="spd.bin"/></machine>)",
         "machine/eeprom:", "spd.bin: larger than 256 bytes"},
        {R"(<machine><eeprom board="1" dimm="1" image="/dev/zero"/></machine>)",
         "machine/eeprom:", "/dev/zero: not a regular file"},
        {R"(<machine><sysconf file="sysconf.xml"/></machine>)", "machine/sysconf:", "sysconf.xml: larger than 64 MiB"},
        {R"(<machine><sysconf file="/dev/null"/></machine>)", "machine/sysconf:", "/dev/null: not a regular file"},
    };
    for (const auto& c : cases) ExpectRefused(directory, c.description, c.place, c.problem);

    // The description's own path is held to the same rule. No element has been read at that point,
    // so the message names only the path.
    try {
        host::SimulatedMachine machine((directory / "folder"));
        ADD_FAILURE() << "no error";
    } catch (const KelError& error) {
        EXPECT_EQ(error.GetDescription(), directory / "folder" + ": not a regular file");
    }
}

}  // namespace
