#include "memory/memory_utilities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "host/errors.h"
#include "memory/support/memory_machine.h"

namespace {

using memory_test::InstalledMachine;
using memory_test::MemoryMachine;

struct Parsed {
    int result;
    std::optional<uint64_t> value;  // nothing when nothing was stored
};

// Parses into a word that holds a pattern, so that a store shows and a store past the type's
// width fails the test.
Parsed Parse(const char* text, ParmType type) {
    constexpr uint64_t kUntouched = 0xA5A5A5A5A5A5A5A5;
    uint64_t out = kUntouched;
    const int result = ParseParmValue(text, type, &out);
    const uint64_t mask = type == ptByte ? 0xFF : type == ptWord ? 0xFFFF : ~uint64_t{0};
    EXPECT_EQ(out & ~mask, kUntouched & ~mask) << text << ": written past the type's width";
    if (out == kUntouched) return {result, std::nullopt};
    return {result, out & mask};
}

TEST(ParseParmValue, ReadsDecimalWithMultipliersAndHexadecimalOfEitherCase) {
    const struct {
        const char* text;
        ParmType type;
        int result;
        std::optional<uint64_t> value;
    } cases[] = {
        {"5", ptQword, 0, 5},
        {"12", ptWord, 0, 12},
        {"4K", ptQword, 0, 4096},
        {"4k", ptByte, 0, 4},   // a byte takes no multiple
        {"64K", ptWord, 0, 0},  // 65536 in sixteen bits
        {"2M", ptQword, 0, 2097152},
        {"1g", ptQword, 0, 1073741824},
        {"FFH", ptByte, 0, 255},
        {"ffh", ptByte, 0, 255},
        {"3fFfFFh", ptQword, 0, 0x3FFFFF},
        {"1234H", ptByte, 0, 0x34},
        {"FEDCBA9876543210H", ptQword, 0, 0xFEDCBA9876543210},
        {"10000000000", ptQword, 0, 10000000000},
        {"0x10", ptQword, 0, 0},  // no prefix: a trailing H marks hexadecimal
        {"H", ptQword, 0, 0},     // a single character is never a suffix
        {"", ptQword, 95, std::nullopt},
        {"K", ptWord, 0, 0},
        {"G1H", ptQword, 95, std::nullopt},
        {"12 H", ptQword, 95, std::nullopt},
        {"7", static_cast<ParmType>(3), 0, std::nullopt},
        {"", static_cast<ParmType>(3), 0, std::nullopt},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.text);
        const Parsed parsed = Parse(each.text, each.type);
        EXPECT_EQ(parsed.result, each.result);
        EXPECT_EQ(parsed.value, each.value);
    }
    uint64_t untouched = 7;
    EXPECT_EQ(ParseParmValue(nullptr, ptQword, &untouched), 95);
    EXPECT_EQ(untouched, 7u);
}

TEST(ParseParmValue, ReadsTextsLongerThanAnySmallBufferWhole) {
    const std::string zeros(60, '0');
    EXPECT_EQ(Parse((zeros + "42").c_str(), ptQword).value, 42u);
    EXPECT_EQ(Parse((zeros + "1fH").c_str(), ptQword).value, 0x1Fu);
    EXPECT_EQ(Parse((zeros + "3M").c_str(), ptQword).value, 3u << 20);
}

TEST(ParseParmValueK, ReadsByteCountsAndSuffixedSizesAsKilobytes) {
    const struct {
        const char* text;
        int result;
        std::optional<unsigned long long> kilobytes;
    } cases[] = {
        {"1000H", 0, 4}, {"fffh", 0, 3}, {"4M", 0, 4096},       {"1G", 0, 1048576},     {"8K", 0, 8},
        {"5", 0, 5},     {"2048", 0, 2}, {"1234567890", 95, 0}, {"", 95, std::nullopt}, {"xyH", 95, std::nullopt},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.text);
        unsigned long long kilobytes = 0xA5A5;
        EXPECT_EQ(ParseParmValueK(each.text, &kilobytes), each.result);
        EXPECT_EQ(kilobytes, each.kilobytes.value_or(0xA5A5));
    }
}

TEST(CreateParmValueK, WritesTheLargestWholeUnit) {
    const struct {
        unsigned long kilobytes;
        const char* text;
    } cases[] = {{0, "0"},        {12, "12K"},     {1024, "1M"},       {1536, "1536K"},    {1048576, "1G"},
                 {4194304, "4G"}, {3145728, "3G"}, {1572864, "1536M"}, {4195328, "4097M"}, {1025, "1025K"}};
    for (const auto& each : cases) EXPECT_EQ(CreateParmValueK(each.kilobytes), each.text) << each.kilobytes;
}

TEST(BinToXml, DumpsSixteenBytesALineInGroupsOfFour) {
    std::vector<unsigned char> bytes(20);
    std::iota(bytes.begin(), bytes.end(), 0);
    const char text[] = "ABC-";
    std::copy(text, text + 4, bytes.begin() + 16);

    XmlObject dump;
    BinToXml(dump, bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(dump.GetTag(), xmldef::structure);
    EXPECT_EQ(dump.GetAttributeValue(xmldef::techDetail, ""), "1");
    ASSERT_EQ(dump.Children().size(), 2u);
    EXPECT_EQ(dump.Children()[0].GetAttributeValue(xmldef::name, ""), "0000 - 000F");
    EXPECT_EQ(dump.Children()[1].GetXmlString(),
              "<property name=\"0010 - 0013\" caption=\"0010 - 0013\" hexData=\"1\" "
              "value=\"41 42 43 2D   ________________ A  B  C  -   \"/>");

    std::vector<unsigned char> spd(256);
    XmlObject full;
    BinToXml(full, spd.data(), static_cast<int>(spd.size()));
    ASSERT_EQ(full.Children().size(), 16u);
    EXPECT_EQ(full.Children().back().GetAttributeValue(xmldef::caption, ""), "00F0 - 00FF");

    XmlObject empty;
    BinToXml(empty, spd.data(), 0);
    EXPECT_TRUE(empty.Children().empty());
}

TEST(ToChar, KeepsLettersDigitsDashesAndBlanks) {
    const struct {
        char in, out;
    } cases[] = {{'a', 'a'},  {'Z', 'Z'},  {'5', '5'},
                 {'-', '-'},  {' ', ' '},  {'_', '.'},
                 {'\n', '.'}, {'\0', '.'}, {static_cast<char>(0xC3), '.'}};
    for (const auto& each : cases) EXPECT_EQ(ToChar(each.in), each.out) << static_cast<int>(each.in);
}

TEST(GetDeviceLocator, NamesTheDimmByTheLocatorsLastDigits) {
    const struct {
        const char* locator;
        const char* name;
    } cases[] = {{"PROC 1 DIMM 3B", "DIMM 3B"},
                 {"DIMM123", "DIMM 23"},
                 {"7", "DIMM 7"},
                 {"SLOT X9a", "DIMM 9a"},
                 {"J12", ""},
                 {"j4", ""},
                 {"SLOT", ""},
                 {"", ""}};
    for (const auto& each : cases) {
        char name[32] = "unwritten";
        GetDeviceLocator(each.locator, name);
        EXPECT_STREQ(name, each.name) << each.locator;
    }
}

TEST(ErrorMatchesSpdInfo, IsFalseOnlyForALogThatRecordsNoError) {
    constexpr int kBoard = 2, kDimm = 5;
    const std::map<int, uint8_t> firstLog = {{142, '$'}, {143, 0x0E}, {144, 0x11}};
    const std::map<int, uint8_t> secondLog = {{190, '$'}, {191, 0x0E}, {192, 0x11}};
    const auto with = [](std::map<int, uint8_t> bytes, const std::map<int, uint8_t>& more) {
        bytes.insert(more.begin(), more.end());
        return bytes;
    };
    const struct {
        const char* what;
        std::map<int, uint8_t> spd;
        bool matches;
    } cases[] = {
        {"no log", {}, true},
        {"a signature broken at its last byte", {{142, '$'}, {143, 0x0E}, {144, 0x10}, {177, 0}, {178, 0}}, true},
        {"first log, clear and erased", with(firstLog, {{177, 0x00}, {178, 0xFF}}), false},
        {"first log, single-bit error", with(firstLog, {{177, 0x01}, {178, 0x00}}), true},
        {"first log, multi-bit error", with(firstLog, {{177, 0x00}, {178, 0x0C}}), true},
        {"second log, clear", with(secondLog, {{218, 0x07}, {219, 0x00}}), false},
        {"second log, multi-bit error", with(secondLog, {{218, 0x00}, {219, 0x10}}), true},
        {"a clear first log hides the second", with(with(firstLog, secondLog), {{177, 0}, {178, 0}, {218, 1}}), false},
        {"first log, its statuses unreadable", firstLog, true},
        {"first log, its multi-bit status unreadable", with(firstLog, {{177, 0x00}}), true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        auto machine = std::make_unique<MemoryMachine>();
        for (const auto& [offset, value] : each.spd) machine->spd[{kBoard, kDimm, offset}] = value;
        const MemoryMachine& reads = *machine;
        const InstalledMachine installed(std::move(machine));
        EXPECT_EQ(ErrorMatchesSpdInfo(kBoard, kDimm), each.matches);
        EXPECT_LE(reads.spdReads.size(), 8u);
    }
}

TEST(CreateTestError, ThrowsTheSampleErrorOfEachCode) {
    const struct {
        unsigned short code;
        const char* title;
    } cases[] = {{1, "Memory compare mismatch"}, {2, "Error correction code"}, {3, "Driver not loaded"},
                 {4, "Memory allocation"},       {5, "Invalid parameters"},    {0, "End of memory errors"},
                 {6, "End of memory errors"}};
    for (const auto& each : cases) {
        try {
            CreateTestError(each.code);
            ADD_FAILURE() << "code " << each.code << " returned";
        } catch (const KelError& error) {
            EXPECT_EQ(error.GetTitle(), each.title);
            if (each.code == 2) {
                EXPECT_EQ(error.GetDescription(), "Bank: 1, Module: 2");
            } else if (each.code > 2) {
                EXPECT_EQ(error.GetDescription(), "");
            }
        }
    }
}

TEST(AddDots, SetsTheCaptionBeforeADotLeaderOnTheOddColumns) {
    const struct {
        const char* text;
        unsigned short width;
        const char* dotted;
    } cases[] = {
        {"Memory test", 20, "Memory test  . . . .  "},
        {"  Caption", 12, "  Caption  .  "},
        {"Memory pattern test", 10, "Memory\n  pattern\n  test . .  "},
        {"Caption", 5, "\n  Caption .  "},
        {"", 20, ""},
    };
    for (const auto& each : cases) {
        char out[64];
        std::string text = each.text;
        AddDots(text.data(), out, each.width);
        EXPECT_STREQ(out, each.dotted) << each.text;
    }
}

}  // namespace
