#include "memory/spd/part_number_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/xml.h"
#include "memory/support/spd_bench.h"

namespace {

using spd_bench::Image;
using spd_bench::SpdImage;

constexpr uint8_t kDdr2 = 0x08, kDdr3 = 0x0B;

/// An spd entry with checks given as offset=value pairs and a description.
std::string Entry(const std::string& checks, const std::string& description, const std::string& extra = "") {
    return "<spd>" + checks + "<description>" + description + "</description>" + extra + "</spd>";
}

std::string Check(const std::string& offset, const std::string& value) {
    return "<checkByte offset='" + offset + "' value='" + value + "'/>";
}

std::string List(const std::string& entries) {
    return "<SparePartDimmDeviceList>" + entries + "</SparePartDimmDeviceList>";
}

class PartNumberListFiles : public spd_bench::SpdBench {
protected:
    /// Loads the plain list file with the entries and looks the image up.
    std::string Lookup(const std::string& entries, const Image& image) {
        WriteFile("MemorySpareParts.xml", List(entries));
        PartNumberList list;
        EXPECT_TRUE(list.Load());
        const bool found = list.FindPartNumber(image.data());
        EXPECT_EQ(found, !list.GetDescription().empty());
        return list.GetDescription();
    }
};

TEST_F(PartNumberListFiles, WithoutAFileNothingIsFound) {
    PartNumberList list;
    EXPECT_FALSE(list.Load());
    EXPECT_FALSE(list.FindPartNumber(SpdImage(kDdr2).data()));
    EXPECT_EQ(list.GetDescription(), "");
    EXPECT_EQ(list.GetSparePartNumber(), "");
    EXPECT_EQ(list.GetAssemblyNumber0(), "");
    EXPECT_EQ(list.GetAssemblyNumber1(), "");
}

TEST_F(PartNumberListFiles, ThePlainFileComesFirstAndTheEncodedOneStandsInForIt) {
    const Image image = SpdImage(kDdr2, {{64, 0xCE}});
    XmlObject::SaveEncodedFile("MemorySpareParts.dat",
                               List(Entry(Check("2", "08") + Check("64", "CE"), "from the encoded list")));
    PartNumberList encoded;
    ASSERT_TRUE(encoded.Load());
    ASSERT_TRUE(encoded.FindPartNumber(image.data()));
    EXPECT_EQ(encoded.GetDescription(), "from the encoded list");

    // A plain file of another kind shadows the encoded one, and gives no list.
    WriteFile("MemorySpareParts.xml", "<SomethingElse>" + Entry(Check("2", "08"), "foreign") + "</SomethingElse>");
    PartNumberList shadowed;
    EXPECT_FALSE(shadowed.Load());
    EXPECT_FALSE(shadowed.FindPartNumber(image.data()));
}

TEST_F(PartNumberListFiles, MatchesByTheRulesOfTheModuleKind) {
    const Image ddr2 = SpdImage(kDdr2, {{64, 0xCE}});
    const Image ddr3 = SpdImage(kDdr3, {{4, 0x03}, {120, 0x00}});
    const struct {
        const char* name;
        std::string entries;
        Image image;
        const char* found;  // the description, "" for none
    } cases[] = {
        {"every byte compared", Entry(Check("2", "08") + Check("64", "CE"), "ddr2"), ddr2, "ddr2"},
        {"a byte differs", Entry(Check("2", "08") + Check("64", "CF"), "ddr2"), ddr2, ""},
        {"hexadecimal of either case, 0x allowed", Entry(Check("2", "0x08") + Check("64", "ce"), "ddr2"), ddr2, "ddr2"},
        {"DDR3 masks 3 to 7 and skips 8 on", Entry(Check("2", "0B") + Check("4", "13") + Check("120", "55"), "ddr3"),
         ddr3, "ddr3"},
        {"DDR3 masked byte differs", Entry(Check("2", "0B") + Check("4", "14"), "ddr3"), ddr3, ""},
        {"DDR3 memory type alone compares nothing", Entry(Check("2", "0B"), "ddr3"), ddr3, ""},
        // A value wider than a byte: masked, its masked bits count; compared whole, it never matches.
        {"DDR3 masked value beyond a byte", Entry(Check("2", "0B") + Check("4", "103"), "ddr3"), ddr3, "ddr3"},
        {"DDR3 skipped value beyond a byte", Entry(Check("2", "0B") + Check("4", "03") + Check("120", "1FF"), "ddr3"),
         ddr3, "ddr3"},
        {"value beyond a byte compared whole", Entry(Check("64", "1CE"), "wide"), ddr2, ""},
        {"DDR3 memory type of another kind", Entry(Check("2", "08") + Check("4", "03"), "any"), ddr3, "any"},
        {"DDR3 bytes before the type compare whole", Entry(Check("4", "13") + Check("2", "0B"), "ddr3"), ddr3, ""},
        {"DDR3 matching carries into later entries",
         Entry(Check("2", "0B") + Check("5", "01"), "first") + Entry(Check("4", "F3") + Check("9", "77"), "second"),
         ddr3, "second"},
        {"no checks", Entry("", "none"), ddr2, ""},
        {"offset beyond the image", Entry(Check("2", "08") + Check("300", "00"), "far"), ddr2, ""},
        {"DDR3 offset beyond the image", Entry(Check("2", "0B") + Check("4", "03") + Check("256", "00"), "far"), ddr3,
         ""},
        {"the first match wins", Entry(Check("64", "CE"), "first") + Entry(Check("2", "08"), "second"), ddr2, "first"},
        {"other elements are skipped", "<note/>" + Entry(Check("2", "08"), "after"), ddr2, "after"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lookup(c.entries, c.image), c.found);
    }
}

TEST_F(PartNumberListFiles, ACheckThatSaysNothingComparableRejectsItsEntry) {
    const Image image = SpdImage(kDdr2, {{64, 0xCE}});
    const std::string fallback = Entry(Check("2", "08"), "fallback");
    const char* malformed[] = {"<checkByte value='08'/>",
                               "<checkByte offset='2'/>",
                               "<checkByte offset='-1' value='00'/>",
                               "<checkByte offset='two' value='08'/>",
                               "<checkByte offset='0x02' value='08'/>",
                               "<checkByte offset='2' value='zz'/>",
                               "<checkByte offset='2' value='1FF'/>",
                               "<checkByte offset='2' value='-8'/>",
                               "<checkByte offset='99999999999999999999' value='00'/>"};
    for (const char* check : malformed) {
        SCOPED_TRACE(check);
        // The broken check comes after one that holds, so only the rejection keeps it from matching.
        EXPECT_EQ(Lookup(Entry(Check("64", "CE") + check, "broken") + fallback, image), "fallback");
    }
}

TEST_F(PartNumberListFiles, KeepsTheMatchTextsAndLeavesMissingOnesAsTheyWere) {
    WriteFile("MemorySpareParts.xml",
              List(Entry(Check("2", "08"), "ddr2",
                         "<SparePartNumber>398706-051</SparePartNumber><AssemblyPartNumber0>A0</AssemblyPartNumber0>"
                         "<AssemblyPartNumber1>A1</AssemblyPartNumber1>") +
                   "<spd>" + Check("2", "09") + "<SparePartNumber>416471-001</SparePartNumber></spd>"));
    PartNumberList list;
    ASSERT_TRUE(list.Load());
    ASSERT_TRUE(list.FindPartNumber(SpdImage(kDdr2).data()));
    EXPECT_EQ(list.GetSparePartNumber(), "398706-051");
    EXPECT_EQ(list.GetAssemblyNumber0(), "A0");
    EXPECT_EQ(list.GetAssemblyNumber1(), "A1");

    ASSERT_TRUE(list.FindPartNumber(SpdImage(0x09).data()));
    EXPECT_EQ(list.GetSparePartNumber(), "416471-001");
    EXPECT_EQ(list.GetDescription(), "ddr2");
    EXPECT_EQ(list.GetAssemblyNumber1(), "A1");

    EXPECT_FALSE(list.FindPartNumber(SpdImage(kDdr3).data()));
    EXPECT_EQ(list.GetSparePartNumber(), "416471-001");
}

// One identification reads the list once and looks each module up in a copy: no module takes
// the texts of another's match.
TEST_F(PartNumberListFiles, CopiesShareOneReadingAndKeepTextsOfTheirOwn) {
    WriteFile("MemorySpareParts.xml", List(Entry(Check("2", "08"), "ddr2")));
    const PartNumberList identification;
    PartNumberList first = identification;
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(first.FindPartNumber(SpdImage(kDdr2).data()));

    std::filesystem::remove("MemorySpareParts.xml");
    PartNumberList second = identification;
    EXPECT_TRUE(second.Load());
    EXPECT_FALSE(second.FindPartNumber(SpdImage(kDdr3).data()));
    EXPECT_EQ(second.GetDescription(), "");
    EXPECT_EQ(first.GetDescription(), "ddr2");
    EXPECT_TRUE(PartNumberList(identification).FindPartNumber(SpdImage(kDdr2).data()));

    // A list of its own reads the file again.
    EXPECT_FALSE(PartNumberList().Load());
}

}  // namespace
