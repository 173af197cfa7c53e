#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory/mem_device.h"
#include "memory/support/identification_bench.h"
#include "memory/total_memory_device.h"

namespace {

constexpr uint16_t kMachineId = 0xABC;

/// A database whose one entry is this machine's, holding the apparatus given.
std::string Database(const std::string& apparatus, const std::string& key = "ABC") {
    return "<SYSCONF><SYSTEM key='OTHER'><APPARATUS type='ECC' method='9'/></SYSTEM><SYSTEM key='" + key + "'>" +
           apparatus + "</SYSTEM></SYSCONF>";
}

class SystemConfiguration : public identification::Bench {
protected:
    SystemConfiguration() { machine.machineId = kMachineId; }

    TotalMemoryDevice device;
};

TEST_F(SystemConfiguration, MachineKeyIsTheIdInHexElseTheProductNameElseZero) {
    const struct {
        std::optional<uint16_t> id;
        std::optional<std::string> product;
        const char* key;
    } cases[] = {
        {0xABC, "Server", "ABC"},
        {0x0A2C, std::nullopt, "A2C"},
        {std::nullopt, "Server 100", "Server 100"},
        {std::nullopt, std::nullopt, "0"},
    };
    for (const auto& each : cases) {
        machine.machineId = each.id;
        machine.productName = each.product;
        EXPECT_EQ(device.GetMachineOrProductId(), each.key);
    }
}

TEST_F(SystemConfiguration, ApparatusOfTheMachinesEntrySetTheFeatures) {
    const struct {
        std::string database;
        bool led, zel, cards, ecc;
        int method, ledMechanism, eccMethod;
    } cases[] = {
        {"", false, false, false, false, 1, 0, 1},
        {Database("<APPARATUS type='LED'/><APPARATUS type='ZEL'/>", "DEF"), false, false, false, false, 1, 0, 1},
        {Database("<APPARATUS type='LED' method='2' MemoryLEDmechanism='4'/>"), true, false, false, false, 2, 4, 1},
        {Database("<APPARATUS type='LED' method=''/>"), true, false, false, false, 1, 0, 1},
        {Database("<APPARATUS type='LED' method='2'/><APPARATUS type='CARDSINSTALLED' method='3'/>"), true, false, true,
         false, 3, 0, 1},
        {Database("<APPARATUS type='CARDSINSTALLED'/>"), false, false, true, false, 1, 0, 1},
        {Database("<APPARATUS type='ZEL'/>"), false, true, false, false, 1, 0, 1},
        {Database("<APPARATUS type='ECC'/>"), false, false, false, true, 1, 0, 1},
        {Database("<APPARATUS type='ECC' method='2'/>"), false, false, false, true, 1, 0, 2},
        // Numbers keep their low eight bits.
        {Database("<APPARATUS type='LED' method='257' MemoryLEDmechanism='-1'/><APPARATUS type='ECC' method='3x'/>"),
         true, false, false, true, 1, 255, 3},
    };
    for (const auto& each : cases) {
        machine.sysconf = each.database;
        TotalMemoryDevice fresh;
        fresh.GetSysCfgInfo();
        EXPECT_EQ(fresh.mLedSupport, each.led) << each.database;
        EXPECT_EQ(fresh.mZelSupport, each.zel) << each.database;
        EXPECT_EQ(fresh.mCardsInstalledSupport, each.cards) << each.database;
        EXPECT_EQ(fresh.mEccSupport, each.ecc) << each.database;
        EXPECT_EQ(fresh.mMethod, each.method) << each.database;
        EXPECT_EQ(fresh.mMemoryLEDmechanism, each.ledMechanism) << each.database;
        EXPECT_EQ(fresh.mEccMethod, each.eccMethod) << each.database;
    }
}

TEST_F(SystemConfiguration, AQuoteInTheProductNameFindsNoEntry) {
    machine.machineId = std::nullopt;
    machine.productName = "O'Brien";
    machine.sysconf = "<SYSCONF><SYSTEM key=\"O'Brien\"><APPARATUS type='ZEL'/></SYSTEM></SYSCONF>";
    device.GetSysCfgInfo();
    EXPECT_FALSE(device.mZelSupport);
}

class FactoryControllers : public SystemConfiguration {
protected:
    FactoryControllers() {
        machine.factory = true;
        machine.ListPci(0, 0x1F, 3, 0x10DE, 0x0264);
        machine.SetPci(0, 0x1F, 3, 0x20, 4, 0x00001C41);
        machine.ListPci(2, 4, 0, 0x0E11, 0xA0F7);
        machine.SetPci(2, 4, 0, 0x10, 4, 0x00002301);
    }
};

TEST_F(FactoryControllers, SmbusControllerIsFoundByItsPciidInEitherCase) {
    for (const char* pciid : {"10de0264", "10DE0264"}) {
        machine.sysconf = Database(std::string("<APPARATUS type='MCP' pciid='") + pciid + "'/>");
        TotalMemoryDevice fresh;
        fresh.GetSysCfgInfo();
        EXPECT_TRUE(fresh.mMcpPresent) << pciid;
        EXPECT_EQ(fresh.mMcpBus, 0);
        EXPECT_EQ(fresh.mMcpDevice, 0x1F);
        EXPECT_EQ(fresh.mMcpFunction, 3);
        EXPECT_EQ(fresh.mMcpIoBase, 0x1C00u);
    }
}

TEST_F(FactoryControllers, ControllersAreLookedForOnlyInFactoryModeAndOnlyWhereListed) {
    const struct {
        bool factory;
        std::string apparatus;
        bool mcp, tamsel;
    } cases[] = {
        {false, "<APPARATUS type='MCP' pciid='10de0264'/><APPARATUS type='TAMSEL' pciid='0e11a0f7'/>", false, false},
        {true, "<APPARATUS type='MCP' pciid='10de0265'/>", false, false},
        {true, "<APPARATUS type='MCP' pciid='10de'/>", false, false},
        {true, "<APPARATUS type='MCP' pciid='1'/>", false, false},
        {true, "<APPARATUS type='TAMSEL' pciid='0e11a0f7'/>", false, true},
        {true, "<APPARATUS type='TAMSEL' pciid='0e11a0f'/>", false, false},
        {true, "<APPARATUS type='TAMSEL' pciid='0e11a0f70'/>", false, false},
        {true, "<APPARATUS type='TAMSEL' pciid='0'/>", false, false},
        {true, "<APPARATUS type='TAMSEL'/>", false, false},
        // A quote ends the query's text early: the query matches nothing.
        {true, "<APPARATUS type='TAMSEL' pciid=\"0e11'a0f\"/>", false, false},
    };
    for (const auto& each : cases) {
        machine.factory = each.factory;
        machine.sysconf = Database(each.apparatus);
        TotalMemoryDevice fresh;
        fresh.GetSysCfgInfo();
        EXPECT_EQ(fresh.mMcpPresent, each.mcp) << each.apparatus;
        EXPECT_EQ(fresh.mTamselPresent, each.tamsel) << each.apparatus;
        EXPECT_EQ(fresh.mTamselIoBase, each.tamsel ? 0x2300u : 0u) << each.apparatus;
    }
}

TEST_F(FactoryControllers, ControllerWhoseRegistersCannotBeReadIsNotPresent) {
    machine.driverless = {{0, 0x1F, 3}, {2, 4, 0}};
    machine.sysconf = Database("<APPARATUS type='MCP' pciid='10de0264'/><APPARATUS type='TAMSEL' pciid='0e11a0f7'/>");
    device.GetSysCfgInfo();
    EXPECT_FALSE(device.mMcpPresent);
    EXPECT_FALSE(device.mTamselPresent);
    EXPECT_EQ(device.mTamselIoBase, 0u);
}

TEST_F(FactoryControllers, EepromEntriesGiveEachNamedDimmItsSmbusAddress) {
    MemDevice& first = AddRecord("DIMM 1", 1048576);
    MemDevice& second = AddRecord("DIMM 2", 0);
    MemDevice& twin = AddRecord("DIMM 1", 1048576);
    MemDevice& unnamed = AddRecord("", 0);
    // One entry per record at most: EEPROM5 is never read. An entry without a locator names no
    // DIMM, not the one whose locator the firmware left empty.
    machine.sysconf = Database(
        "<APPARATUS name='EEPROM1' desc='DIMM 2' device='A2'/><APPARATUS name='EEPROM2' desc='DIMM 1' device='0xa4'/>"
        "<APPARATUS name='EEPROM3' device='A6'/><APPARATUS name='EEPROM5' desc='DIMM 2' device='A8'/>");
    device.GetSysCfgInfo();
    EXPECT_EQ(first.smbusAddress, 0xA4);
    EXPECT_EQ(second.smbusAddress, 0xA2);
    EXPECT_EQ(twin.smbusAddress, 0xA4);
    EXPECT_EQ(unnamed.smbusAddress, 0);
}

TEST_F(SystemConfiguration, SpdGoesOverIpmiWhenTheSwitchIsOnAtVersion2) {
    const struct {
        std::string database;
        bool ipmi;
    } cases[] = {
        {Database("<APPARATUS name='IPMISPD' enable='1' version='2'/>"), true},
        {Database("<APPARATUS name='IPMISPD' enable='257' version='2'/>"), true},
        {Database("<APPARATUS name='IPMISPD' enable='1' version='1'/>"), false},
        {Database("<APPARATUS name='IPMISPD' enable='0' version='2'/>"), false},
        {Database("<APPARATUS name='IPMISPD' version='2'/>"), false},
        {Database(""), false},
        {Database("<APPARATUS name='IPMISPD' enable='1' version='2'/>", "DEF"), false},
        {"", false},
    };
    for (const auto& each : cases) {
        machine.sysconf = each.database;
        EXPECT_EQ(device.SysConfUseIPMIForDimmSPDCollection(), each.ipmi) << each.database;
    }
}

constexpr char kIpmiSwitch[] = "<APPARATUS name='IPMISPD' enable='1' version='2'/>";

std::string DimmEntry(int n, const std::string& locator, const std::string& bus = "bus='2'") {
    return "<APPARATUS name='DIMM" + std::to_string(n) + "' type='1' locatorID='" + locator + "' channel='0f' " + bus +
           " address='a0'/>";
}

TEST_F(SystemConfiguration, DimmEntriesGiveTheirRecordsAnIpmiLocation) {
    MemDevice& populated = AddRecord("PROC 1 DIMM 1", 4194304);
    MemDevice& twin = AddRecord("PROC 1 DIMM 1", 4194304);
    MemDevice& empty = AddRecord("PROC 1 DIMM 2", 0);
    MemDevice& skipped = AddRecord("PROC 1 DIMM 3", 4194304);
    MemDevice& afterSkipped = AddRecord("PROC 1 DIMM 4", 4194304);
    machine.sysconf =
        Database(std::string(kIpmiSwitch) + DimmEntry(0, "PROC 1 DIMM 1") + DimmEntry(1, "PROC 1 DIMM 2") +
                 DimmEntry(2, "PROC 1 DIMM 3", "") + DimmEntry(3, "PROC 1 DIMM 4", "bus='3'"));
    EXPECT_TRUE(device.GetDimmIPMIDeviceLocatorInfo());
    for (const MemDevice* record : {&populated, &twin}) {
        EXPECT_TRUE(record->spdAvailable);
        EXPECT_EQ(record->ipmiChannel, 0x0F);
        EXPECT_EQ(record->ipmiBus, 0x02);
        EXPECT_EQ(record->ipmiAddress, 0xA0);
    }
    EXPECT_FALSE(empty.spdAvailable);
    EXPECT_EQ(empty.ipmiAddress, 0xA0);
    EXPECT_FALSE(skipped.spdAvailable);
    EXPECT_EQ(skipped.ipmiAddress, 0);
    EXPECT_TRUE(afterSkipped.spdAvailable);
    EXPECT_EQ(afterSkipped.ipmiBus, 0x03);
}

TEST_F(SystemConfiguration, DimmEntriesAreReadOnlyFromDimm0OnAndOnlyWithTheSwitchOn) {
    const struct {
        std::string database;
        bool located;
    } cases[] = {
        {Database(std::string(kIpmiSwitch) + DimmEntry(1, "DIMM 1")), false},
        {Database(DimmEntry(0, "DIMM 1")), false},
        {Database(std::string(kIpmiSwitch) + DimmEntry(0, "DIMM 2")), false},
        {Database(std::string(kIpmiSwitch) + DimmEntry(0, "dimm 1")), false},
        {Database(std::string(kIpmiSwitch) + DimmEntry(0, "DIMM 2") + DimmEntry(1, "DIMM 1")), true},
    };
    MemDevice& record = AddRecord("DIMM 1", 1048576);
    for (const auto& each : cases) {
        record.spdAvailable = false;
        machine.sysconf = each.database;
        EXPECT_EQ(device.GetDimmIPMIDeviceLocatorInfo(), each.located) << each.database;
        EXPECT_EQ(record.spdAvailable, each.located) << each.database;
    }
}

class BoardLock : public SystemConfiguration {
protected:
    static constexpr uint16_t kIoBase = 0x2300;
    static constexpr uint16_t kLockPort = kIoBase + 0xB8;

    BoardLock() {
        device.mTamselPresent = true;
        device.mTamselIoBase = kIoBase;
    }

    std::vector<bool> Boards() {
        std::vector<bool> available;
        for (unsigned char board = 1; board <= 4; ++board) available.push_back(device.IsBoardLockedAndAvailable(board));
        return available;
    }
};

TEST_F(BoardLock, RegisterMethodReadsTheBoardBitsOfIndex5) {
    device.mMethod = 1;
    const struct {
        std::deque<uint16_t> words;
        std::vector<bool> available;
    } cases[] = {
        {{0x0000, 0x0100, 0x0200, 0x0300, 0x0400, 0x0502}, {true, false, true, true}},
        {{0x0000, 0x0100, 0x0200, 0x0300, 0x0400, 0x0500}, {true, true, true, true}},
        {{0x0000, 0x0100, 0x0200, 0x0300, 0x0400, 0x040F}, {false, false, false, false}},
        {{}, {false, false, false, false}},  // no controller answers: all ones
    };
    for (const auto& each : cases) {
        std::vector<bool> available;
        for (unsigned char board = 1; board <= 4; ++board) {
            machine.portReads[kLockPort] = each.words;
            machine.portWrites.clear();
            available.push_back(device.IsBoardLockedAndAvailable(board));
            ASSERT_FALSE(machine.portWrites.empty());
            EXPECT_EQ(machine.portWrites.front(), std::make_pair(kLockPort, 0u));
        }
        EXPECT_EQ(available, each.available);
    }
}

TEST_F(BoardLock, OtherMethodsAskTheScanChainOrTheCardsOnlineState) {
    device.mMethod = 2;
    machine.scanChainBits = 0x40;
    EXPECT_EQ(Boards(), (std::vector<bool>{false, true, false, false}));
    machine.scanChainBits = 0x80;
    EXPECT_EQ(Boards(), (std::vector<bool>{true, false, false, false}));

    device.mMethod = 3;
    EXPECT_EQ(Boards(), (std::vector<bool>{false, false, false, false}));
    device.mCardOnline.assign(32, false);
    device.mCardOnline[1] = true;
    EXPECT_EQ(Boards(), (std::vector<bool>{false, true, false, false}));

    device.mMethod = 7;
    EXPECT_EQ(Boards(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(BoardLock, WithoutTheControllerEveryBoardIsInPlace) {
    device.mMethod = 3;
    device.mTamselIoBase = 0;
    EXPECT_EQ(Boards(), (std::vector<bool>{true, true, true, true}));
    device.mTamselIoBase = kIoBase;
    device.mTamselPresent = false;
    EXPECT_EQ(Boards(), (std::vector<bool>{true, true, true, true}));
}

}  // namespace
