/*
 * Runs the three ways in which TotalMemoryDevice gets at SPD bytes, through the board controller,
 * IPMI and SMBus, against a simulated machine. Each test first puts EEPROM contents or faults into
 * the machine, then makes one kind of read, and finally checks both the outcome and the traffic
 * that the machine has logged. The first two ways fill a DIMM record and report success as a bool,
 * while the SMBus way adds finished structures to an XML object. Records prefilled with a marker
 * byte show what a read has written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/hardware.h"
#include "host/xml.h"
#include "memory/spd/part_number_list.h"
#include "memory/support/spd_bench.h"
#include "memory/total_memory_device.h"

namespace {

using spd_bench::Image;

/// An image whose every byte tells its offset, of the memory type given.
Image Numbered(uint8_t memoryType) {
    Image image;
    // The exclusive-or gives every offset a different value, so a line that is shifted or read
    // twice does not go unnoticed. Offset 0 gives 0x5A and offset 255 gives 0xA5.
    for (int i = 0; i < 256; ++i) image[i] = static_cast<unsigned char>(i ^ 0x5A);
    // Has to follow the loop, which would otherwise leave 0x58 as the memory type.
    image[2] = memoryType;
    return image;
}

/// A record that a reader has not touched: every byte 0xEE.
_RESMEM_DIMM_CONFIG Untouched() {
    _RESMEM_DIMM_CONFIG record;
    std::memset(&record, 0xEE, sizeof record);
    return record;
}

// The record is packed: its fields are read by value.
uint32_t Present(const _RESMEM_DIMM_CONFIG& record) {
    // The comparison macros of GoogleTest take their arguments by reference, and a reference
    // cannot be bound to a packed field; a returned copy avoids that.
    return record.ulPresent;
}
uint32_t ValidSpd(const _RESMEM_DIMM_CONFIG& record) {
    return record.ulValidSPD;
}

bool SameBytes(const _RESMEM_DIMM_CONFIG& a, const _RESMEM_DIMM_CONFIG& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Describes one DIMM for two routes, with I2C address 0xA4 and IPMI address 0xA6. Because the
// addresses differ, a read that mixes up the routes finds no EEPROM.
class SpdReadPaths : public spd_bench::SpdBench {
protected:
    SpdReadPaths() {
        dimm.deviceLocator = "PROC 1 DIMM 3";
        dimm.i2cChannel = 2;
        dimm.i2cAddress = 0xA4;
        dimm.ipmiChannel = 2;
        dimm.ipmiBus = 3;
        dimm.ipmiAddress = 0xA6;
        machine.boardController = true;
    }

    MemDevice dimm;
    TotalMemoryDevice device;
};

TEST_F(SpdReadPaths, BoardControllerReadsSixteenLinesAndGivesTheChannelBack) {
    const Image image = Numbered(0x0B);
    machine.i2cEeproms[{2, 0xA4}] = image;
    _RESMEM_DIMM_CONFIG record{};

    ASSERT_TRUE(device.GetDimmSpdTamsel(&record, &dimm));
    EXPECT_EQ(Present(record), 1u);
    EXPECT_EQ(ValidSpd(record), 1u);
    EXPECT_EQ(std::memcmp(record.spd, image.data(), 256), 0);
    // One open, sixteen reads of 16 bytes and one close make 18. The read at index 16 is the
    // sixteenth, so its offset is 15 * 16 = 0xF0.
    ASSERT_EQ(machine.i2cEvents.size(), 18u);
    EXPECT_EQ(machine.i2cEvents.front(), "open 2");
    EXPECT_EQ(machine.i2cEvents[1], "read 2 A4 00");
    EXPECT_EQ(machine.i2cEvents[16], "read 2 A4 F0");
    EXPECT_EQ(machine.i2cEvents.back(), "close 2");
}

TEST_F(SpdReadPaths, BoardControllerReadOfAnotherMemoryTypeSucceedsWithoutValidSpd) {
    machine.i2cEeproms[{2, 0xA4}] = Numbered(0x09);
    _RESMEM_DIMM_CONFIG record = Untouched();
    // True means only that the transfer worked. For type 9 nothing is stored, so a caller has to
    // look at ulValidSPD as well.
    EXPECT_TRUE(device.GetDimmSpdTamsel(&record, &dimm));
    EXPECT_TRUE(SameBytes(record, Untouched()));
}

TEST_F(SpdReadPaths, BoardControllerFailuresLeaveTheRecordAndNeverAChannelOpen) {
    const struct {
        const char* name;
        bool controller, refuseOpen, answers, refuseClose;
        std::vector<std::string> events;  // the first and the last
    } cases[] = {
        {"no controller", false, false, true, false, {}},
        {"channel refused", true, true, true, false, {"open 2", "open 2"}},
        {"device does not answer", true, false, false, false, {"open 2", "close 2"}},
        {"channel does not close", true, false, true, true, {"open 2", "close 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machine.boardController = c.controller;
        // A refused open is logged too, so here the last event is still an open: a channel that
        // was never opened must not be closed.
        machine.refuseOpen = c.refuseOpen;
        // The bytes have all arrived when the close fails, yet the record must stay untouched. It
        // may be filled only after the channel has been given back.
        machine.refuseClose = c.refuseClose;
        // The machine lives through all cases, so the contents and events of the case before have
        // to go first.
        machine.i2cEeproms.clear();
        if (c.answers) machine.i2cEeproms[{2, 0xA4}] = Numbered(0x0B);
        machine.i2cEvents.clear();
        _RESMEM_DIMM_CONFIG record = Untouched();

        EXPECT_FALSE(device.GetDimmSpdTamsel(&record, &dimm));
        EXPECT_TRUE(SameBytes(record, Untouched()));
        if (c.events.empty()) {
            EXPECT_TRUE(machine.i2cEvents.empty());
        } else {
            // Calling front or back on an empty vector is undefined, so an empty log ends the test
            // here.
            ASSERT_FALSE(machine.i2cEvents.empty());
            EXPECT_EQ(machine.i2cEvents.front(), c.events.front());
            EXPECT_EQ(machine.i2cEvents.back(), c.events.back());
        }
    }
}

TEST_F(SpdReadPaths, IpmiReadsTwoHundredFiftyFiveBytesInSeventeenRequests) {
    const Image image = Numbered(0x08);
    // Works out as 0x20 | 0x06 | 0x01 = 0x27.
    constexpr uint8_t kBus = (2 << 4) | (3 << 1) | 1;  // channel 2, bus 3, private
    machine.ipmiEeproms[{kBus, 0xA6}] = image;
    _RESMEM_DIMM_CONFIG record = Untouched();

    ASSERT_TRUE(device.GetDimmSpdIpmi(0, 3, &record, &dimm));
    EXPECT_EQ(Present(record), 1u);
    EXPECT_EQ(ValidSpd(record), 1u);
    EXPECT_EQ(std::memcmp(record.spd, image.data(), 255), 0);
    // 17 requests of 15 bytes end at offset 254, so the last byte of the record keeps its marker.
    EXPECT_EQ(record.spd[255], 0xEE);
    ASSERT_EQ(machine.ipmiRequests.size(), 17u);
    EXPECT_EQ(machine.ipmiRequests.front(), (std::vector<uint8_t>{kBus, 0xA6, 15, 0}));
    // Only the starting offset is ever needed: the first request names offset 0, while the last
    // one has no offset byte and still gets the bytes that follow.
    EXPECT_EQ(machine.ipmiRequests.back(), (std::vector<uint8_t>{kBus, 0xA6, 15}));
    // Each request costs a pause of 20 ms, 340 ms for the whole image.
    EXPECT_EQ(machine.sleptMs, 17u * 20);
}

TEST_F(SpdReadPaths, IpmiWithoutAnAnswerLeavesTheRecordAsItWas) {
    _RESMEM_DIMM_CONFIG record = Untouched();
    EXPECT_FALSE(device.GetDimmSpdIpmi(0, 3, &record, &dimm));
    EXPECT_TRUE(SameBytes(record, Untouched()));
    // A first request without an answer ends the read; there is no second try.
    EXPECT_EQ(machine.ipmiRequests.size(), 1u);
}

TEST_F(SpdReadPaths, IpmiReadCutShortFailsAlthoughTheBytesReadQualify) {
    machine.ipmiEeproms[{(2 << 4) | (3 << 1) | 1, 0xA6}] = Numbered(0x0B);
    // Three answers bring 45 bytes, among them the memory type at offset 2, which is enough to
    // mark the record valid. The fourth request then fails the read.
    machine.ipmiAnswersLeft = 3;
    _RESMEM_DIMM_CONFIG record = Untouched();
    EXPECT_FALSE(device.GetDimmSpdIpmi(0, 3, &record, &dimm));
    EXPECT_EQ(machine.ipmiRequests.size(), 4u);
    EXPECT_EQ(ValidSpd(record), 1u);  // the caller goes by the result and ignores the record
}

TEST_F(SpdReadPaths, SmbusProbesSpdAddressesOnlyAndReportsEachDimmThatAnswers) {
    device.mMcpIoBase = machine.smbusBase;
    // Each DIMM's structures are named after its place in the table, and captioned by its own
    // board and number.
    int module = 5;
    // The addresses lie on and just beyond both ends of the range 0xA0 to 0xAF. 0xAF belongs to
    // the fourth record, which is place 3 but module 8; hence the name spdMemory_0_3 with the
    // caption DIMM 8.
    for (const uint8_t address : {0x9F, 0xA0, 0xA2, 0xAF, 0xB0}) AddRecord(1, module++, "DIMM").smbusAddress = address;
    machine.smbusEeproms[0xA0] = Numbered(0x08);
    machine.smbusEeproms[0xAF] = Numbered(0x0B);
    // A device would answer here, so only the range check can keep this address out of the result.
    machine.smbusEeproms[0x9F] = Numbered(0x08);

    XmlObject xml;
    device.GetMCPSPDInfo(xml, PartNumberList());
    EXPECT_EQ(machine.probedAddresses, (std::vector<uint8_t>{0xA0, 0xA2, 0xAF}));
    // 0xA2 is probed but has no EEPROM and adds nothing. Each DIMM that answers adds its summary
    // first and its raw dump second.
    const std::vector<std::string> expected = {"spdMemory_0_1", "spdMemoryRaw_0_1", "spdMemory_0_3",
                                               "spdMemoryRaw_0_3"};
    EXPECT_EQ(spd_bench::ChildNames(xml), expected);
    EXPECT_EQ(spd_bench::PropertyValue(spd_bench::Child(xml, "spdMemory_0_3"), xmldef::spdMemoryType), "DDR3");
    EXPECT_EQ(spd_bench::Child(xml, "spdMemory_0_3").GetAttributeValue(xmldef::caption, ""),
              "Serial presence detect (SPD) information - DIMM 8, Card 1");
    // Byte 0x10 of the numbered image is 0x4A, the first byte of the second dump line.
    EXPECT_EQ(spd_bench::Child(xml, "spdMemoryRaw_0_1").Children()[1].GetAttributeValue(xmldef::value, "").substr(0, 3),
              "4A ");
}

/// Status reads of nothing yet, then the status given.
std::deque<uint8_t> Busy(std::size_t polls, uint8_t status) {
    std::deque<uint8_t> statuses(polls, 0x00);
    statuses.push_back(status);
    return statuses;
}

TEST_F(SpdReadPaths, SmbusWaitWantsDoneAndNothingElseWithinTwoThousandPolls) {
    // Success needs the status to be exactly 0x80. 0xC0 and 0x90 contain that bit too, but the
    // further bit ends the wait at once as a failure. The limit shows in the counts: 0x80 on read
    // 2000 succeeds, while on read 2001 it comes too late.
    const struct {
        const char* name;
        std::deque<uint8_t> statuses;
        bool done;
        int reads;
    } cases[] = {
        {"done at once", {0x80}, true, 1},
        {"done after polls", Busy(2, 0x80), true, 3},
        {"done with an error", {0xC0}, false, 1},
        {"device error", {0x00, 0x90}, false, 2},
        {"done at the last poll", Busy(1999, 0x80), true, 2000},
        {"done one poll too late", Busy(2000, 0x80), false, 2001},
        {"never done", {}, false, 2001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machine.statusScript = c.statuses;
        machine.statusReads = 0;
        EXPECT_EQ(device.MCPWait(machine.smbusBase + 1), c.done);
        EXPECT_EQ(machine.statusReads, c.reads);
    }
}

}  // namespace
