/*
 * Feeds hand-made SPD images to SpdInfo and checks the result at two levels: the single getters,
 * and the XML structures that GetXmlSpdSummary and GetXmlSpdRaw build. An image starts from a
 * memory type, to which a case adds the few bytes it is about, so the expected texts can be traced
 * back to those bytes. Cases that depend on the module kind or the spare part list go through
 * SpdInfo::Create, and the others mostly build the decoder directly. The summary tests run on a
 * bench whose factory flag and list file must be set up before the structure is built.
 */
#include "memory/spd/spd_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/names.h"
#include "memory/memxml.h"
#include "memory/spd/part_number_list.h"
#include "memory/support/spd_bench.h"

namespace {

using spd_bench::Image;
using spd_bench::PropertyValue;
using spd_bench::SpdImage;

// Memory type codes as the cases put them into an image. Codes that matter in single cases only,
// such as 7, 10 and 12, are written there as plain numbers.
constexpr uint8_t kDdr2 = 8, kFbDimm = 9, kDdr3 = 11;

/// Decodes an image without a spare-part list.
SpdInfo Decode(const Image& image, int card = 0, int dimm = 1) {
    // Builds the plain SpdInfo whatever the memory type, without the choice that Create makes. Its
    // error log is therefore the one at bytes 177 to 181, even for a DDR3 image.
    return SpdInfo(card, dimm, image.data(), nullptr);
}

void PutText(Image& image, int offset, const char* text) {
    // Copies the characters without the terminating zero, so the bytes behind the text keep their
    // value. Nothing checks the range: offset plus length must stay within the 256 bytes of the
    // image.
    std::memcpy(image.data() + offset, text, std::strlen(text));
}

// Every image carries two error logs with different contents, 0x11 to 0x14 at bytes 177 to 181 and
// 0x21 to 0x24 at bytes 218 to 221. The values that come back thus tell which of the two places
// the object made by Create has read.
TEST(SpdInfo, CreateReadsTheErrorLogWhereTheModuleKindKeepsIt) {
    const struct {
        // For types 8 and 0 these two bytes decide, and both have to match: 0x0E with 0x11 counts
        // as fully buffered, 0x0E with 0x10 does not. Types 9, 11 and 12 count as fully buffered
        // with both bytes zero.
        uint8_t memoryType, byte191, byte192;
        bool fullyBuffered;
    } cases[] = {{kDdr2, 0, 0, false}, {kDdr2, 0x0E, 0x11, true}, {kDdr2, 0x0E, 0x10, false}, {kFbDimm, 0, 0, true},
                 {kDdr3, 0, 0, true},  {12, 0, 0, true},          {0, 0x0E, 0x11, true},      {0, 0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.memoryType) << ", 191/192 " << int(c.byte191) << "/"
                                        << int(c.byte192));
        const Image image = SpdImage(c.memoryType, {{177, 0x11},
                                                    {178, 0x12},
                                                    {180, 0x13},
                                                    {181, 0x14},
                                                    {191, c.byte191},
                                                    {192, c.byte192},
                                                    {218, 0x21},
                                                    {219, 0x22},
                                                    {220, 0x23},
                                                    {221, 0x24}});
        PartNumberList list;
        const std::unique_ptr<SpdInfo> info = SpdInfo::Create(0, 1, image.data(), list);
        EXPECT_EQ(SpdInfo::IsFullyBufferedDimm(image.data()), c.fullyBuffered);
        // The high digit stands for the log and the low one for the field. A fully buffered module
        // must give 0x20 + 3 = 0x23 as its single-bit count, which is byte 220; another gives 0x13
        // from byte 180.
        const uint8_t base = c.fullyBuffered ? 0x20 : 0x10;
        EXPECT_EQ(info->GetSingleBitThresholdStatus(), base + 1);
        EXPECT_EQ(info->GetMultiBitStatus(), base + 2);
        EXPECT_EQ(info->GetSingleBitThresholdCount(), base + 3);
        EXPECT_EQ(info->GetMultiBitCount(), base + 4);
    }
}

// The memory type decides which byte names the module type: byte 20 for types 8, 9 and 10, byte 3
// for type 11. Types 7 and 12 stay Unknown although such a byte is set. Byte 12 yields a speed for
// DDR3 alone; the same 0x0A that means 800 MHz there leaves DDR2 at Unknown. Codes 0x0A and 0x14
// give 800 and 400 MHz while 0x0B between them gives Unknown, so a speed is looked up and not
// calculated.
TEST(SpdInfo, DecodesMemoryTypeModuleTypeAndSpeedByTable) {
    const struct {
        Image image;
        const char *memoryType, *moduleType, *speed;
    } cases[] = {
        {SpdImage(kDdr2, {{20, 0x01}}), "SDRAM DDR2", "RDIMM", "Unknown"},
        {SpdImage(kDdr2, {{20, 0x03}, {12, 0x0A}}), "SDRAM DDR2", "SO-DIMM", "Unknown"},
        {SpdImage(kDdr2, {{20, 0x04}}), "SDRAM DDR2", "Unknown", "Unknown"},  // only the low two bits count
        {SpdImage(kFbDimm, {{20, 0x02}}), "DDR2 SDRAM FB-DIMM", "UDIMM", "Unknown"},
        {SpdImage(10, {{20, 0x01}}), "DDR2 SDRAM FB-DIMM PROBE", "RDIMM", "Unknown"},
        {SpdImage(kDdr3, {{3, 0x02}, {12, 0x0A}}), "DDR3", "UDIMM", "800 MHz"},
        {SpdImage(kDdr3, {{3, 0x16}, {12, 0x14}}), "DDR3", "Mini-UDIMM", "400 MHz"},
        {SpdImage(kDdr3, {{3, 0x0B}, {12, 0x0B}}), "DDR3", "Unknown", "Unknown"},
        {SpdImage(7, {{20, 0x01}}), "SDRAM DDR", "Unknown", "Unknown"},
        {SpdImage(0), "Unknown", "Unknown", "Unknown"},
        {SpdImage(12, {{3, 0x01}, {12, 0x0A}}), "Unknown", "Unknown", "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.memoryType << " " << c.moduleType << " " << c.speed);
        SpdInfo info = Decode(c.image);
        EXPECT_EQ(info.GetMemoryType(), c.memoryType);
        EXPECT_EQ(info.GetMemoryDRAMType(), c.moduleType);
        EXPECT_EQ(info.GetMemoryDRAMSpeed(), c.speed);
    }
}

TEST(SpdInfo, RankOrganisationAndConfigurationReadTheirBytes) {
    // DDR2 keeps the ranks in byte 5; DDR3 in bits 5-3 of byte 7.
    EXPECT_EQ(Decode(SpdImage(kDdr2, {{5, 0x61}, {7, 0xFF}})).GetDimmRank(), "001");
    // 0x09 is 00 001 001 in binary, so bits 5-3 give 001. Byte 5 is all ones here, and a decoder
    // that took the DDR2 place would answer 111.
    EXPECT_EQ(Decode(SpdImage(kDdr3, {{5, 0xFF}, {7, 0x09}})).GetDimmRank(), "001");
    // FB-DIMM shares the DDR3 place: 0x18 is 00 011 000, which gives 011.
    EXPECT_EQ(Decode(SpdImage(kFbDimm, {{7, 0x18}})).GetDimmRank(), "011");
    EXPECT_EQ(printbinary(5), "00000101");
    // The result has eight digits whatever the argument: the ninth bit of 0x1A5 is dropped and
    // 0xA5 remains.
    EXPECT_EQ(printbinary(0x1A5), "10100101");

    Image ones;
    // With every bit set, the text shows the mask of each field: ff, 0f, 07, 0f and 3f. In the
    // DDR3 image below, 0x12 under the mask 0f therefore comes out as 02, and 0x0B under the mask
    // 07 as 03.
    ones.fill(0xFF);
    EXPECT_EQ(Decode(ones).GetDimmConfig(), "ff_0f_07_0f_3f");
    SpdInfo ddr3 = Decode(SpdImage(kDdr3, {{3, 0x12}, {4, 0x0B}, {6, 0x02}, {7, 0x09}}));
    EXPECT_EQ(ddr3.GetDimmConfig(), "0b_02_03_02_09");
    // The single values have no leading zero, unlike the joined fields above: byte 4 holds 0x0B
    // and reads b, byte 7 holds 0x09 and reads 9.
    EXPECT_EQ(ddr3.GetSdramAddressingValue(), "b");
    EXPECT_EQ(ddr3.GetModuleOrganizationValue(), "9");
    // This is not the question that IsFullyBufferedDimm answers. That one says yes to type 11,
    // because it goes with the place of the error log, while this one says no, so neither can
    // replace the other.
    EXPECT_FALSE(ddr3.IsFullyBufferedSDRAM());
    EXPECT_TRUE(Decode(SpdImage(10)).IsFullyBufferedSDRAM());
}

// Base of the tests that look at whole XML structures. The bench supplies the machine, whose
// factory flag adds properties, and WriteFile, with which a case puts a spare part list in place.
class SpdSummary : public spd_bench::SpdBench {};

// Compares the names as one ordered list, so a property that is added, dropped or moved fails
// here. DDR2 outside factory mode has neither a speed nor voltages.
TEST_F(SpdSummary, Ddr2OutsideFactoryHoldsTheDecodedTypesPartNumbersAndErrorLog) {
    PartNumberList list;  // no list file: no texts
    const Image image = SpdImage(kDdr2, {{20, 0x01}});
    const XmlObject summary = SpdInfo::Create(0, 3, image.data(), list)->GetXmlSpdSummary();

    EXPECT_EQ(summary.GetTag(), xmldef::structure);
    EXPECT_EQ(summary.GetAttributeValue(xmldef::name, ""), "spdMemory_0_3");
    EXPECT_EQ(summary.GetAttributeValue(xmldef::caption, ""), "Serial presence detect (SPD) information - DIMM 3");
    const std::vector<std::string> expected = {
        xmldef::spdMemoryType,      xmldef::spdMemoryDRAMType,         memxml::spdDescription,
        xmldef::spdPartNumber,      xmldef::spdSingleBThresholdStatus, xmldef::spdmBitStatus,
        xmldef::spdSingleBitTCount, xmldef::spdMultiBitCount};
    EXPECT_EQ(spd_bench::ChildNames(summary), expected);
    EXPECT_EQ(PropertyValue(summary, xmldef::spdMemoryType), "SDRAM DDR2");
    EXPECT_EQ(PropertyValue(summary, xmldef::spdMemoryDRAMType), "RDIMM");
    EXPECT_EQ(PropertyValue(summary, memxml::spdDescription), "");
    EXPECT_EQ(PropertyValue(summary, xmldef::spdSingleBThresholdStatus), "No DIMM errors detected");
    EXPECT_EQ(PropertyValue(summary, xmldef::spdMultiBitCount), "0");
}

TEST_F(SpdSummary, Ddr3ReportsSpeedAndBothVoltages) {
    // The two low bits of byte 6 work in opposite senses: a set bit 0 takes the standard voltage
    // away, a set bit 1 grants the low one. So 0x01 leaves a module with neither, and 0x02 gives
    // it both.
    const struct {
        uint8_t voltages;
        const char *standard, *low;
    } cases[] = {{0x00, "YES", "NO"}, {0x01, "NO", "NO"}, {0x02, "YES", "YES"}, {0x03, "NO", "YES"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.voltages));
        const XmlObject summary = Decode(SpdImage(kDdr3, {{6, c.voltages}, {12, 0x0C}})).GetXmlSpdSummary();
        EXPECT_EQ(PropertyValue(summary, xmldef::spdMemoryDRAMSpeed), "667 MHz");
        EXPECT_EQ(PropertyValue(summary, xmldef::spdStandardVoltageCapable), c.standard);
        EXPECT_EQ(PropertyValue(summary, xmldef::spdLowVoltageCapable), c.low);
    }
    // Eleven is the eight properties of the DDR2 summary plus the speed and the two voltages.
    EXPECT_EQ(spd_bench::ChildNames(Decode(SpdImage(kDdr3)).GetXmlSpdSummary()).size(), 11u);
}

TEST_F(SpdSummary, FactoryModeAddsPartNumbersPowerRatingsAndRank) {
    machine.factory = true;
    // The values are chosen to be told apart in the joined texts below, where bytes 4 and 7 each
    // turn up in several properties.
    Image fbd = SpdImage(kFbDimm, {{4, 0x05}, {5, 0x0E}, {7, 0x11}, {13, 0x08}, {17, 0x04}});
    // Offset 128 feeds the first manufacturer part number and offset 73 the second. Both texts
    // take 18 bytes with their trailing blanks, so they fill bytes 128 to 145 and 73 to 90.
    PutText(fbd, 128, "HYS72T256420FF-\x01  ");
    PutText(fbd, 73, "M395T5160QZ4-CE66 ");
    const XmlObject fbdSummary = Decode(fbd).GetXmlSpdSummary();
    // The factory properties stand between the spare part number and the error log, and the test
    // holds them to that order.
    const std::vector<std::string> expected = {xmldef::spdMemoryType,
                                               xmldef::spdMemoryDRAMType,
                                               memxml::spdDescription,
                                               xmldef::spdPartNumber,
                                               xmldef::spdManufacturerPartNumber1,
                                               xmldef::spdManufacturerPartNumber2,
                                               xmldef::spdSdramAddressing,
                                               xmldef::spdModuleOrganization,
                                               xmldef::spdDimmPowerRating1,
                                               xmldef::spdDimmPowerRating2,
                                               xmldef::spdDimmPowerRating3,
                                               xmldef::spdDimmRank,
                                               xmldef::spdSingleBThresholdStatus,
                                               xmldef::spdmBitStatus,
                                               xmldef::spdSingleBitTCount,
                                               xmldef::spdMultiBitCount};
    EXPECT_EQ(spd_bench::ChildNames(fbdSummary), expected);
    // The unprintable byte 0x01 shows as a dot, and the blanks at the end are cut off.
    EXPECT_EQ(PropertyValue(fbdSummary, xmldef::spdManufacturerPartNumber1), "HYS72T256420FF-.");
    EXPECT_EQ(PropertyValue(fbdSummary, xmldef::spdManufacturerPartNumber2), "M395T5160QZ4-CE66");
    EXPECT_EQ(PropertyValue(fbdSummary, xmldef::spdSdramAddressing), "5");
    EXPECT_EQ(PropertyValue(fbdSummary, xmldef::spdModuleOrganization), "11");
    // Each rating joins two bytes as two hex digits apiece: bytes 4 and 7 give 0511, bytes 4 and
    // 13 give 0508, bytes 5 and 17 give 0E04.
    EXPECT_EQ(PropertyValue(fbdSummary, xmldef::spdDimmPowerRating1), "0511");
    EXPECT_EQ(PropertyValue(fbdSummary, xmldef::spdDimmPowerRating2), "0508");
    EXPECT_EQ(PropertyValue(fbdSummary, xmldef::spdDimmPowerRating3), "0E04");
    // Byte 7 is 0x11, or 00 010 001, whose bits 5-3 are 010.
    EXPECT_EQ(PropertyValue(fbdSummary, xmldef::spdDimmRank), "010");

    // DDR3 has no FB-DIMM part number place and no addressing or organisation properties; the
    // first power rating stays, empty.
    Image ddr3 = SpdImage(kDdr3, {{4, 0x05}, {7, 0x11}});
    // A text is put at the FB-DIMM place on purpose. An empty part number then proves that the
    // place is not used for DDR3, and not merely that it was blank.
    PutText(ddr3, 128, "NOT A PART NUMBER");
    const XmlObject ddr3Summary = Decode(ddr3).GetXmlSpdSummary();
    const std::vector<std::string> names = spd_bench::ChildNames(ddr3Summary);
    EXPECT_EQ(PropertyValue(ddr3Summary, xmldef::spdManufacturerPartNumber1), "");
    EXPECT_EQ(std::count(names.begin(), names.end(), xmldef::spdSdramAddressing), 0);
    // The count proves that the property exists; the check after it proves only that its text is
    // empty.
    EXPECT_EQ(std::count(names.begin(), names.end(), xmldef::spdDimmPowerRating1), 1);
    EXPECT_EQ(PropertyValue(ddr3Summary, xmldef::spdDimmPowerRating1), "");
}

TEST_F(SpdSummary, ErrorLogStatusNamesTheErrorAndAnUnsupportedFeatureHidesItsCount) {
    // The cases fit a text chosen by the low three bits: 0x08 gives 0, no error; 0x0B gives 3;
    // 0xFF gives 7, unsupported. An unsupported status replaces the count with its own text, even
    // when the count is 5, whereas an unknown status such as 0x05 still shows the count.
    const struct {
        uint8_t status, count;
        const char *statusText, *countText;
    } cases[] = {
        {0x00, 0, "No DIMM errors detected", "0"},
        {0x08, 0, "No DIMM errors detected", "0"},
        {0x01, 2, "Correctable error threshold exceeded", "2"},
        {0x0B, 9, "Correctable error threshold exceeded (MEMBIST Error)", "9"},
        {0x05, 3, "Unknown", "3"},
        {0x07, 5, "Feature Not Supported", "Feature Not Supported"},
        {0xFF, 0, "Feature Not Supported", "Feature Not Supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.status));
        // DDR2 layout: the correctable status and count at 177 and 180, the uncorrectable ones at
        // 178 and 181, which stay clear.
        SpdInfo info = Decode(SpdImage(kDdr2, {{177, c.status}, {180, c.count}}));
        const XmlObject summary = info.GetXmlSpdSummary();
        EXPECT_EQ(PropertyValue(summary, xmldef::spdSingleBThresholdStatus), c.statusText);
        EXPECT_EQ(PropertyValue(summary, xmldef::spdSingleBitTCount), c.countText);
        EXPECT_EQ(PropertyValue(summary, xmldef::spdmBitStatus), "No DIMM errors detected");
        EXPECT_EQ(PropertyValue(summary, xmldef::spdMultiBitCount), "0");
    }

    const Image ddr3 = SpdImage(kDdr3, {{219, 0x02}, {221, 4}});
    // Built by its own class because Decode would read the log at bytes 177 to 181. Here the
    // uncorrectable status is byte 219 and its count byte 221.
    FbdSpdInfo uncorrectable(0, 1, ddr3.data(), nullptr);
    const XmlObject summary = uncorrectable.GetXmlSpdSummary();
    EXPECT_EQ(PropertyValue(summary, xmldef::spdmBitStatus), "An Uncorrectable error occurred");
    EXPECT_EQ(PropertyValue(summary, xmldef::spdMultiBitCount), "4");
}

TEST_F(SpdSummary, CaptionsNameTheCardOnlyOffTheSystemBoard) {
    // Card 0 is the system board, which the caption leaves out. The name attribute keeps the card
    // number in either case, as in spdMemory_0_3 and spdMemory_1_2.
    const XmlObject board = Decode(SpdImage(kDdr2), 0, 3).GetXmlSpdRaw();
    EXPECT_EQ(board.GetAttributeValue(xmldef::caption, ""), "Serial presence detect (SPD) raw data - DIMM 3");
    const XmlObject card = Decode(SpdImage(kDdr2), 1, 2).GetXmlSpdSummary();
    EXPECT_EQ(card.GetAttributeValue(xmldef::name, ""), "spdMemory_1_2");
    EXPECT_EQ(card.GetAttributeValue(xmldef::caption, ""), "Serial presence detect (SPD) information - DIMM 2, Card 1");
}

TEST_F(SpdSummary, RawDumpHoldsAllSixteenLines) {
    Image image = SpdImage(kDdr3);
    // Each byte holds its own offset, so a dump line can be checked against its address. The loop
    // overwrites the memory type as well: byte 2 ends up as 2, no longer DDR3.
    for (int i = 0; i < 256; ++i) image[i] = static_cast<unsigned char>(i);
    const XmlObject raw = Decode(image, 2, 4).GetXmlSpdRaw();

    EXPECT_EQ(raw.GetTag(), xmldef::structure);
    // Stops the test here on a wrong count, since the attributes are then read by index.
    ASSERT_EQ(raw.Attributes().size(), 3u);
    EXPECT_EQ(raw.Attributes()[0].value, "spdMemoryRaw_2_4");
    EXPECT_EQ(raw.Attributes()[2].name, xmldef::techDetail);
    EXPECT_EQ(raw.Attributes()[2].value, "1");
    const std::vector<std::string> lines = spd_bench::ChildNames(raw);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines.front(), "0000 - 000F");
    EXPECT_EQ(lines.back(), "00F0 - 00FF");
    // A byte takes three characters, two digits and a blank, so twelve characters cover the first
    // four bytes of the line.
    EXPECT_EQ(raw.Children().back().GetAttributeValue(xmldef::value, "").substr(0, 12), "F0 F1 F2 F3 ");
}

TEST_F(SpdSummary, SparePartTextsComeFromTheListFile) {
    // The entry asks for two bytes, type 08 at offset 2 and 01 at offset 20. The file is written
    // before a list is created or asked for a text.
    WriteFile("MemorySpareParts.xml",
              "<SparePartDimmDeviceList><spd><checkByte offset='2' value='08'/><checkByte offset='20' value='01'/>"
              "<description>1 GB DDR2 RDIMM</description><SparePartNumber>345113-851</SparePartNumber></spd>"
              "</SparePartDimmDeviceList>");
    const Image image = SpdImage(kDdr2, {{20, 0x01}});
    PartNumberList list;
    const XmlObject summary = SpdInfo::Create(0, 1, image.data(), list)->GetXmlSpdSummary();
    EXPECT_EQ(PropertyValue(summary, memxml::spdDescription), "1 GB DDR2 RDIMM");
    EXPECT_EQ(PropertyValue(summary, xmldef::spdPartNumber), "345113-851");

    // Matches the entry in its type but not in byte 20. The list file is still in place, so the
    // empty answer comes from the mismatch.
    const Image other = SpdImage(kDdr2, {{20, 0x02}});
    PartNumberList otherList;
    EXPECT_EQ(SpdInfo::Create(0, 2, other.data(), otherList)->GetSparePartNumber(), "");
}

}  // namespace
