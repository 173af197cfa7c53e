// The simulated machine's devices behind the SPD roads, the resilient-memory driver, firmware
// variables and ECC reporting, driven through the host's hardware functions as the component
// drives them.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <optional>

#include "host/errors.h"
#include "host/hardware.h"
#include "host/machine/simulated/simulated_machine.h"
#include "host/xml.h"
#include "machine_test_support.h"

namespace {

using machine_test::ExpectRefused;

// An SPD image whose byte n is n, so that every read shows where it came from.
std::vector<uint8_t> CountingImage() {
    std::vector<uint8_t> image(256);
    std::iota(image.begin(), image.end(), 0);
    return image;
}

using SimulatedSubjects = machine_test::SimulatedMachineTest;

// Asks the firmware road for one byte of a module's SPD, and gives nullopt when the call returns
// 0. The request's fields run value, offset, dimm, board, so the arguments go in reversed.
std::optional<uint8_t> RomSpdByte(int board, int dimm, int offset) {
    _SPDTLQVALUE request{0, static_cast<uint8_t>(offset), static_cast<uint8_t>(dimm), static_cast<uint8_t>(board)};
    if (dvmReadSingleSPDValue(&request) == 0) return std::nullopt;
    return request.value;
}

/// A Master Write-Read; data holds what the request carries after the three leading bytes.
std::optional<std::vector<uint8_t>> MasterWriteRead(uint8_t bus, uint8_t address, uint8_t count,
                                                    std::vector<uint8_t> data) {
    // The leading bytes are put in front of the caller's data, so empty data makes a request that
    // names no offset.
    data.insert(data.begin(), {bus, address, count});
    // Network function 0x06 with command 0x52 is the IPMI Master Write-Read.
    IPMI_CMD_REQUEST request{0x06, 0x52, data.data(), static_cast<uint8_t>(data.size())};
    IPMI_CMD_RESPONSE response{};
    if (dvmSendRequestIpmi(&request, &response) == 0) return std::nullopt;
    // The completion code has a field of its own, so the bytes read start at the front of data.
    return std::vector<uint8_t>(response.data, response.data + count);
}

std::vector<uint8_t> I2cRead(int channel, int address, uint8_t offset, int count) {
    // The controller is looked up by name on each call, and a machine without one makes this
    // throw. The caller must have opened the channel before, since reading a closed one throws
    // too.
    auto* controller = dynamic_cast<TamselController*>(dvmGetControllerORB()->FindController("TamselController"));
    if (controller == nullptr) throw std::runtime_error("no board controller");
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    controller->Read(channel, address, bytes.data(), &offset, count, 1);
    return bytes;
}

TEST_F(SimulatedSubjects, OneEepromAnswersOnEveryRoadWithOneContent) {
    directory.Write("dimm1.spd", CountingImage());
    Install(R"(<machine health="1" ipmi="1">
                 <eeprom board="1" dimm="2" i2cChannel="3" i2cAddress="0xA4" ipmiChannel="1" ipmiBus="2"
                         ipmiAddress="0xA4" smbusAddress="0xA4" image="dimm1.spd"/>
                 <boardController channels="4"/>
                 <resilientMemory><dimm board="1" dimm="2"/></resilientMemory>
               </machine>)");
    EXPECT_EQ(RomSpdByte(1, 2, 0x40), 0x40);
    EXPECT_EQ(RomSpdByte(1, 3, 0x40), std::nullopt);

    // Value 0x5A goes to offset 0x40 of dimm 2 on board 1. All the roads share one content, so the
    // I2C, IPMI and driver reads below must each show this byte.
    _SPDTLQVALUE write{0x5A, 0x40, 2, 1};
    ASSERT_NE(dvmPutSPDValue(&write), 0);
    EXPECT_EQ(RomSpdByte(1, 2, 0x40), 0x5A);

    // This controller opens the channel, but I2cRead reads through the one it looks up. That works
    // because the open channels belong to the machine and not to a controller object.
    TamselController controller;
    controller.OpenChannel(3);
    // Three bytes from 0x3F take in the changed byte and both its neighbours, which shows that the
    // write touched nothing beside it.
    EXPECT_EQ(I2cRead(3, 0xA4, 0x3F, 3), (std::vector<uint8_t>{0x3F, 0x5A, 0x41}));
    controller.CloseChannel(3);

    // The bus byte holds the channel in its upper four bits, the bus in bits 1 to 3 and a
    // private-bus flag in bit 0: 0x10, 0x04 and 0x01 make 0x15.
    EXPECT_EQ(MasterWriteRead(1 << 4 | 2 << 1 | 1, 0xA4, 2, {0x40}), (std::vector<uint8_t>{0x5A, 0x41}));

    // The record is packed: its fields are copied out before they are compared.
    _RESMEM_DIMM_CONFIG record{};
    ASSERT_TRUE(dvmGetResDimmConfig(1, 2, &record));
    EXPECT_EQ(uint32_t{record.ulCartID}, 1u);
    EXPECT_EQ(uint32_t{record.ulDimmId}, 2u);
    EXPECT_EQ(uint32_t{record.ulPresent}, 1u);
    EXPECT_EQ(uint32_t{record.ulValidSPD}, 1u);
    EXPECT_EQ(record.spd[0x40], 0x5A);
    // The last byte still has its counting value, so the record carries the image through to its
    // end.
    EXPECT_EQ(record.spd[0xFF], 0xFF);
}

TEST_F(SimulatedSubjects, InlineImageIsErasedPastItsBytes) {
    // Bytes 0 to 2 are given, and from byte 3 on the image reads 0xFF, as an erased EEPROM does.
    Install(R"(<machine><eeprom board="0" dimm="1" data="92 10 0B"/></machine>)");
    EXPECT_EQ(RomSpdByte(0, 1, 2), 0x0B);
    EXPECT_EQ(RomSpdByte(0, 1, 3), 0xFF);
}

TEST_F(SimulatedSubjects, ResilientMemoryDriverAnswersOnlyWhileLoaded) {
    // The same driver description is installed twice, first with health="1" and then without it,
    // so any difference in the answers comes from the driver being loaded or not.
    const char* driver = R"(
        <eeprom board="1" dimm="1" data="92 10 0B"/>
        <resilientMemory cards="2" dimms="9" first="0">
          <property name="numberOfCartridges" caption="Cartridges" value="2"/>
          <record kind="config" data="01 02"/>
          <record kind="cartridge" cartridge="1" data="00 00 00 00 02 00 00 00"/>
          <dimm board="1" dimm="1"/>
          <dimm board="1" dimm="2" validSpd="0"/>
          <dimm board="1" dimm="3" present="0"/>
        </resilientMemory>)";
    Install(std::string(R"(<machine health="1">)") + driver + "</machine>");

    int cards = 0, dimms = 0, first = -1;
    ASSERT_TRUE(dvmGetResCardAndDimmCount(cards, dimms, first));
    EXPECT_EQ(cards, 2);
    EXPECT_EQ(dimms, 9);
    EXPECT_EQ(first, 0);

    const XmlObject properties(dvmGetResilientMemoryInfo());
    EXPECT_EQ(properties.GetXpathValue("property[@name='numberOfCartridges']/@value", ""), "2");

    _RESMEM_CONFIG config{};
    ASSERT_TRUE(dvmGetZelConfiguration(&config));
    EXPECT_EQ(config.bytes[1], 0x02);
    _RESMEM_CART_STATUS cartridge{};
    // Only cartridge 1 has a record, so asking for cartridge 0 fails instead of giving an empty
    // one.
    EXPECT_FALSE(dvmGetResMemCartStatus(&cartridge, 0));
    ASSERT_TRUE(dvmGetResMemCartStatus(&cartridge, 1));
    uint32_t status = 0;
    // Copying the four bytes avoids reading a number through a pointer that may not be aligned.
    // Bytes 4 to 7 are 02 00 00 00, which is 2 on a little-endian host.
    std::memcpy(&status, cartridge.bytes + 4, sizeof status);
    EXPECT_EQ(status, 2u);
    _RESMEM_STATUS memoryStatus{};
    // The description holds no status record, so this call fails although the driver is loaded.
    EXPECT_FALSE(dvmGetResMemStatus(&memoryStatus));

    // A module described as not present still gets a record, with its flag at 0, while dimm 4 is
    // not described and gets none. Only dimm 1 has valid SPD data and needs an eeprom element; the
    // others leave the SPD bytes at zero.
    const struct {
        int dimm;
        bool answered;
        uint32_t present, validSpd;
    } cases[] = {{1, true, 1, 1}, {2, true, 1, 0}, {3, true, 0, 0}, {4, false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dimm);
        // Starts as zeros for each case, so for the unanswered dimm 4 the checks below compare
        // with an untouched record.
        _RESMEM_DIMM_CONFIG record{};
        ASSERT_EQ(dvmGetResDimmConfig(1, c.dimm, &record), c.answered);
        EXPECT_EQ(uint32_t{record.ulPresent}, c.present);
        EXPECT_EQ(uint32_t{record.ulValidSPD}, c.validSpd);
        EXPECT_EQ(record.spd[2], c.validSpd ? 0x0B : 0x00);
    }

    Install(std::string("<machine>") + driver + "</machine>");
    _RESMEM_DIMM_CONFIG record{};
    EXPECT_FALSE(dvmGetResDimmConfig(1, 1, &record));
    EXPECT_FALSE(dvmGetResCardAndDimmCount(cards, dimms, first));
    EXPECT_EQ(dvmGetResilientMemoryInfo(), "");
}

TEST_F(SimulatedSubjects, BoardControllerChannelsAreOpenedReadAndClosed) {
    host::SimulatedMachine& machine = Install(R"(<machine>
                 <eeprom i2cChannel="1" i2cAddress="0xA2" data="00 01 02 03"/>
                 <boardController channels="2" scanChain="0x40"/>
               </machine>)");
    auto* controller = dynamic_cast<TamselController*>(dvmGetControllerORB()->FindController("TamselController"));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(ScanChainData().parseScanChainDeviceXml(2), 0x40);

    EXPECT_THROW(I2cRead(1, 0xA2, 0, 1), KelError);  // not open yet
    controller->OpenChannel(1);
    // Opening is not counted in levels: a second opening of an open channel is an error, and so is
    // the second closing further down.
    EXPECT_THROW(controller->OpenChannel(1), KelError);
    EXPECT_EQ(machine.OpenI2cChannels(), std::set<int>{1});
    EXPECT_EQ(I2cRead(1, 0xA2, 2, 2), (std::vector<uint8_t>{0x02, 0x03}));
    // The channel is open here, so the failure comes from the address, where no device answers.
    // The title is checked because a closed channel throws a KelError as well.
    try {
        I2cRead(1, 0xA0, 0, 16);
        ADD_FAILURE() << "an absent device answered";
    } catch (const KelError& error) {
        EXPECT_EQ(error.GetTitle(), "No ACK From I2C Device");
    }
    controller->CloseChannel(1);
    EXPECT_TRUE(machine.OpenI2cChannels().empty());
    // The refused second opening is not counted, so one opening stands against one closing.
    EXPECT_EQ(machine.I2cChannelOpenings(), 1);
    EXPECT_THROW(controller->CloseChannel(1), KelError);
    // Channel numbers start at 0, so of two channels the highest is 1.
    EXPECT_THROW(controller->OpenChannel(2), KelError);

    Install("<machine/>");
    EXPECT_EQ(dvmGetControllerORB()->FindController("TamselController"), nullptr);
}

TEST_F(SimulatedSubjects, ManagementControllerReadsOnFromTheEepromsAddress) {
    directory.Write("dimm.spd", CountingImage());
    Install(R"(<machine ipmi="1"><eeprom ipmiChannel="0" ipmiBus="3" ipmiAddress="0xA0" image="dimm.spd"/></machine>)");
    // Channel 0, bus 3 and the private-bus flag: 3 << 1 | 1 is 7.
    const uint8_t privateBus3 = 3 << 1 | 1;
    const std::optional<std::vector<uint8_t>> first = MasterWriteRead(privateBus3, 0xA0, 15, {0x00});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->front(), 0x00);
    EXPECT_EQ(first->back(), 0x0E);
    // Without an offset the read goes on where the last one ended. The first took bytes 0x00 to
    // 0x0E, so this one begins at 0x0F.
    const std::optional<std::vector<uint8_t>> next = MasterWriteRead(privateBus3, 0xA0, 15, {});
    ASSERT_TRUE(next);
    EXPECT_EQ(next->front(), 0x0F);

    // The public bus is the same bus 3 with bit 0 clear. The short request lacks its count, and
    // the write carries 0x55 behind the offset.
    const struct {
        const char* what;
        uint8_t netFn, command;
        std::vector<uint8_t> data;
    } unanswered[] = {
        {"an absent device", 0x06, 0x52, {privateBus3, 0xA2, 15, 0}},
        {"the public bus", 0x06, 0x52, {3 << 1, 0xA0, 15, 0}},
        {"a short request", 0x06, 0x52, {privateBus3, 0xA0}},
        {"a write to the EEPROM", 0x06, 0x52, {privateBus3, 0xA0, 1, 0, 0x55}},
        {"another command", 0x06, 0x01, {}},
    };
    for (const auto& c : unanswered) {
        SCOPED_TRACE(c.what);
        // The request needs a pointer to writable bytes, and the case itself is const.
        std::vector<uint8_t> data = c.data;
        IPMI_CMD_REQUEST request{c.netFn, c.command, data.data(), static_cast<uint8_t>(data.size())};
        IPMI_CMD_RESPONSE response{};
        EXPECT_EQ(dvmSendRequestIpmi(&request, &response), 0);
        // A refusal shows twice, in the return value of 0 and in a nonzero completion code.
        EXPECT_NE(response.completionCode, 0);
    }

    // The EEPROM is unchanged, but without ipmi="1" there is no management controller to reach it
    // through.
    Install(R"(<machine><eeprom ipmiChannel="0" ipmiBus="3" ipmiAddress="0xA0" image="dimm.spd"/></machine>)");
    EXPECT_FALSE(MasterWriteRead(privateBus3, 0xA0, 15, {0x00}));
}

TEST_F(SimulatedSubjects, SmbusControllerRunsByteReadsAtItsIoBase) {
    Install(R"(<machine>
                 <eeprom smbusAddress="0xA2" data="92 10 0B"/>
                 <smbusController ioBase="0xE400"/>
               </machine>)");
    constexpr uint16_t base = 0xE400;
    // One byte read as a sequence of port accesses: address and offset go into base + 2 and base +
    // 3 before the write to base + 0 runs the read. Braces evaluate from left to right, so the
    // status at base + 1 is read before the data at base + 4.
    const auto readByte = [&](uint8_t address, uint8_t offset) {
        dvmIoportoutb(base + 0x24, 1);
        dvmIoportoutb(base + 2, address);
        dvmIoportoutb(base + 3, offset);
        dvmIoportoutb(base + 0, 7);
        return std::pair{dvmIoportinb(base + 1), dvmIoportinb(base + 4)};
    };
    const auto [status, data] = readByte(0xA2, 2);
    EXPECT_EQ(status, 0x80);
    EXPECT_EQ(data, 0x0B);
    // No EEPROM lies at 0xA4, which adds the bit 0x10 to the 0x80 of a finished read.
    EXPECT_EQ(readByte(0xA4, 0).first, 0x90);
    // Writing a one to a status bit clears it: 0x90 becomes 0x80, not 0x10 as a plain store would
    // leave.
    dvmIoportoutb(base + 1, 0x10);
    EXPECT_EQ(dvmIoportinb(base + 1), 0x80);
    EXPECT_EQ(dvmIoportinb(base + 2), 0xA4);
    EXPECT_EQ(dvmIoportinb(base + 0x40), 0xFF);  // past the register block
}

TEST_F(SimulatedSubjects, FirmwareVariablesAndEccThresholdReadBackWhatIsSet) {
    Install(R"(<machine>
                 <variable name="VZTMTE" data="01 00"/>
                 <ecc threshold="16"><corrected board="1" dimm="3"/></ecc>
               </machine>)");
    char name[16] = "VZTMTE";
    char value[32] = {};
    int length = sizeof value;
    ASSERT_TRUE(getEv(name, value, &length));
    EXPECT_EQ(length, 2);
    EXPECT_EQ(value[0], 1);

    char other[16] = "VZSBKT";
    // The length is both input and output. The first call left 2 in it, so it must be set to the
    // buffer's size again before each read.
    length = sizeof value;
    EXPECT_FALSE(getEv(other, value, &length));
    // The value is mostly zero bytes, so its end is told by the length of 9 and not by a
    // terminator. Reading back the last byte, 5, shows that nothing was cut at the first zero.
    int written = 9;
    ASSERT_TRUE(setEv(other, "\x00\x00\x00\x00\x00\x00\x00\x00\x05", &written));
    length = sizeof value;
    ASSERT_TRUE(getEv(other, value, &length));
    EXPECT_EQ(length, 9);
    EXPECT_EQ(value[8], 5);

    unsigned int threshold = 0;
    ASSERT_TRUE(dvmVornGetEccThreshold(&threshold));
    EXPECT_EQ(threshold, 16u);
    // The largest 32-bit value must come back as it is, neither limited nor taken for an error.
    dvmVornSetEccThreshold(0xFFFFFFFF);
    ASSERT_TRUE(dvmVornGetEccThreshold(&threshold));
    EXPECT_EQ(threshold, 0xFFFFFFFFu);
    _CORRECTED_MEMORY_INFO corrected{};
    ASSERT_TRUE(dvmWasMemoryCorrected(&corrected));
    EXPECT_EQ(corrected.board, 1);
    EXPECT_EQ(corrected.dimm, 3);

    // Without an ecc element both the threshold and the corrected-memory report are unavailable,
    // rather than 0.
    Install("<machine/>");
    EXPECT_FALSE(dvmVornGetEccThreshold(&threshold));
    EXPECT_FALSE(dvmWasMemoryCorrected(&corrected));
}

TEST_F(SimulatedSubjects, FaultsNameTheElement) {
    // An image file must hold exactly 256 bytes, so 100 are refused, whereas inline data may be
    // short and is filled up.
    directory.Write("short.spd", std::vector<uint8_t>(100));
    // A road's address needs all its parts, so board without dimm is refused, as is an EEPROM that
    // no road reaches. Channel 16 does not fit the four bits it has in the bus byte. A present
    // module with valid SPD needs an EEPROM to take the bytes from, and 1FF is no pair of
    // hexadecimal digits.
    const struct {
        const char* description;
        const char* place;
        const char* problem;
    } cases[] = {
        {R"(<machine><eeprom board="0" data="00"/></machine>)", "machine/eeprom:", "together"},
        {R"(<machine><eeprom data="00"/></machine>)", "machine/eeprom:", "answers nowhere"},
        {R"(<machine><eeprom smbusAddress="0xA0"/></machine>)", "machine/eeprom:", "image and data"},
        {R"(<machine><eeprom smbusAddress="0xA0" image="short.spd"/></machine>)", "machine/eeprom:", "256 bytes"},
        {R"(<machine><eeprom smbusAddress="0xA0" data="00"/><eeprom smbusAddress="0xA0" data="00"/></machine>)",
         "machine/eeprom[2]:", "SMBus"},
        {R"(<machine><eeprom ipmiChannel="16" ipmiBus="0" ipmiAddress="0xA0" data="00"/></machine>)",
         "machine/eeprom:", "ipmiChannel"},
        {R"(<machine><resilientMemory><dimm board="1" dimm="1"/></resilientMemory></machine>)",
         "machine/resilientMemory/dimm:", "no <eeprom>"},
        {R"(<machine><resilientMemory><record kind="cards" data="00"/></resilientMemory></machine>)",
         "machine/resilientMemory/record:", "kind"},
        {R"(<machine><resilientMemory><record kind="cartridge" data="00"/></resilientMemory></machine>)",
         "machine/resilientMemory/record:", "cartridge"},
        {R"(<machine><resilientMemory cards="2"/></machine>)", "machine/resilientMemory:", "together"},
        {R"(<machine><boardController/></machine>)", "machine/boardController:", "channels"},
        {R"(<machine><variable name="VZTMTE" data="1FF"/></machine>)", "machine/variable:", "data"},
    };
    for (const auto& c : cases) ExpectRefused(directory, c.description, c.place, c.problem);
}

}  // namespace
