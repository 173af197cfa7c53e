#include "host/smbios/smbios.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "host/errors.h"
#include "host/text.h"
#include "host/xml.h"

namespace {

using host::DecodeSmbios;
using host::SmbiosBuilder;
using host::SmbiosDecodeOptions;
using host::SmbiosTables;

constexpr size_t kHeaderSize = 4;
constexpr uint16_t kArray = 0x1000, kDevice = 0x1100, kOtherDevice = 0x1101;

// Structure lengths as firmware of these versions writes them.
constexpr size_t kSystemLength = 0x1B, kCacheLength21 = 0x13, kCacheLength31 = 0x1B, kArrayLength27 = 0x17,
                 kDeviceLength26 = 0x1C, kDeviceLength27 = 0x28, kDeviceLength33 = 0x5C, kMappedLength21 = 0x13,
                 kMappedLength27 = 0x23;

// The bytes after a structure's header, set at offsets from the structure's start as the
// reference gives them.
class Formatted {
public:
    explicit Formatted(size_t structureLength) : mBytes(structureLength - kHeaderSize) {}
    Formatted& Set(size_t offset, uint64_t value, size_t width) {
        for (size_t i = 0; i < width; ++i) mBytes.at(offset - kHeaderSize + i) = static_cast<uint8_t>(value >> (8 * i));
        return *this;
    }
    operator const std::vector<uint8_t>&() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

Formatted MemoryDevice(uint16_t size, size_t length = kDeviceLength27) {
    return std::move(Formatted(length)
                         .Set(0x04, kArray, 2)
                         .Set(0x08, 72, 2)
                         .Set(0x0A, 64, 2)
                         .Set(0x0C, size, 2)
                         .Set(0x0E, 0x09, 1)  // DIMM
                         .Set(0x10, 1, 1)     // device locator
                         .Set(0x11, 2, 1)     // bank locator
                         .Set(0x12, 0x18, 1)  // DDR3
                         .Set(0x15, 1333, 2));
}

Formatted Cache(uint16_t level, uint16_t installed, size_t length = kCacheLength21) {
    return std::move(Formatted(length).Set(0x04, 1, 1).Set(0x05, 0x180 | (level - 1), 2).Set(0x09, installed, 2));
}

Formatted MappedAddress(uint32_t start, uint32_t end, uint16_t device, size_t length = kMappedLength27) {
    return std::move(Formatted(length).Set(0x04, start, 4).Set(0x08, end, 4).Set(0x0C, device, 2).Set(0x10, 1, 1));
}

XmlObject Decode(const SmbiosTables& tables, bool oem = false) {
    return XmlObject(DecodeSmbios(tables, SmbiosDecodeOptions{.oemStructures = oem}));
}

XmlObject Decode(const SmbiosBuilder& builder, bool oem = false) {
    return Decode(builder.Build(), oem);
}

std::string Property(const XmlObject& document, int type, const std::string& name, const char* attribute) {
    return document.GetXpathValue(
        strprintf("structure[@type='%d']/property[@name='%s']/@%s", type, name.c_str(), attribute), "(none)");
}

std::string Raw(const XmlObject& document, int type, const std::string& name) {
    return Property(document, type, name, "raw");
}

std::string Value(const XmlObject& document, int type, const std::string& name) {
    return Property(document, type, name, "value");
}

std::vector<std::string> Types(const XmlObject& document) {
    std::vector<std::string> types;
    for (const XmlObject& structure : document.Children()) types.push_back(structure.GetAttributeValue("type", ""));
    return types;
}

void Checksum(std::vector<uint8_t>& bytes, size_t at, size_t from, size_t to) {
    bytes[at] = 0;
    const uint8_t sum = std::accumulate(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(to), uint8_t{0},
                                        [](uint8_t total, uint8_t byte) { return static_cast<uint8_t>(total + byte); });
    bytes[at] = static_cast<uint8_t>(-sum);
}

// A 31-byte version 2.8 entry point for a table of that length holding that many structures.
std::vector<uint8_t> EntryPoint2(size_t tableLength, uint16_t structureCount, uint32_t tableAddress = 0) {
    std::vector<uint8_t> entry = {'_', 'S', 'M', '_', 0, 0x1F, 2,   8,   0,   1,   0,
                                  0,   0,   0,   0,   0, '_',  'D', 'M', 'I', '_', 0};
    for (const auto& [value, width] :
         {std::pair<uint64_t, size_t>{tableLength, 2}, {tableAddress, 4}, {structureCount, 2}}) {
        for (size_t i = 0; i < width; ++i) entry.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    entry.push_back(0x28);
    Checksum(entry, 0x15, 0x10, 0x1F);
    Checksum(entry, 0x04, 0x00, 0x1F);
    return entry;
}

// A little of everything that the memory component reads.
SmbiosBuilder SmallMachine() {
    SmbiosBuilder builder;
    builder.Add(1, 0x0100, Formatted(kSystemLength).Set(0x04, 1, 1).Set(0x05, 2, 1), {"Maker", "Workstation"})
        .Add(16, kArray, Formatted(kArrayLength27).Set(0x05, 3, 1).Set(0x07, 16 << 20, 4).Set(0x0D, 2, 2))
        .Add(17, kDevice, MemoryDevice(4096), {"DIMM 1", "BANK 0"})
        .Add(20, 0x1200, MappedAddress(0, 0x3FFFFF, kDevice))
        .Add(17, kOtherDevice, MemoryDevice(0), {"DIMM 2", "BANK 1"});
    return builder;
}

TEST(SmbiosDecoder, AnswersTheQueriesOfTheMemoryComponent) {
    XmlObject document = Decode(SmallMachine());
    EXPECT_EQ(document.GetTag(), "structure");
    EXPECT_EQ(document.GetAttributeValue("name", ""), "SMBIOS");
    EXPECT_EQ(Types(document), (std::vector<std::string>{"1", "16", "17", "20", "17"}));

    EXPECT_EQ(document.GetXpathValue("structure[@#name='sysInfo']/property[@name='productName']/@value", ""),
              "Workstation");
    EXPECT_NE(document.FindFirstMatch("structure[@#name='sysInfo' $#productName='workstation']", ""), nullptr);

    const auto arrays = document.FindMatchingObjects("structure", "@type='16'");
    ASSERT_EQ(arrays.size(), 1u);
    EXPECT_NE(arrays[0]->FindFirstMatch("property", "@name='use' @raw='3'"), nullptr);
    EXPECT_EQ(Value(document, 16, "use"), "System Memory");
    EXPECT_EQ(Value(document, 16, "maximumCapacity"), "16 GB");

    const std::string arrayHandle = arrays[0]->GetAttributeValue("handle", "");
    EXPECT_EQ(arrayHandle, "1000h");
    const auto devices = document.FindMatchingObjects("structure", "@type='17' @arrayHandle='" + arrayHandle + "'");
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->GetAttributeValue("handle", ""), "1100h");
    EXPECT_EQ(devices[0]->GetAttributeValue("name", ""), "memoryDevice");
    EXPECT_EQ(devices[0]->GetProperty("deviceLocator"), "DIMM 1");
    EXPECT_EQ(devices[1]->GetProperty("bankLocator"), "BANK 1");
    EXPECT_EQ(devices[1]->GetProperty("size"), "No Module Installed");

    EXPECT_EQ(Value(document, 20, "MemDeviceHandle"), "1100h");
    EXPECT_EQ(Raw(document, 20, "StartAddr"), "0H");
    EXPECT_EQ(Value(document, 20, "EndAddr"), "3FFFFFH");
}

TEST(SmbiosDecoder, DescribesAMemoryDevicesFields) {
    const auto withField = [](size_t offset, uint64_t value, size_t width) {
        return Decode(SmbiosBuilder().Add(17, kDevice, MemoryDevice(1024).Set(offset, value, width), {"A", "B"}));
    };
    const struct {
        size_t offset;
        uint64_t field;
        size_t width;
        const char* name;
        const char* value;
        const char* raw;
    } cases[] = {
        {0x08, 72, 2, "totalWidth", "72 bits", "72"}, {0x0A, 0xFFFF, 2, "dataWidth", "Unknown", "65535"},
        {0x12, 0x18, 1, "memoryType", "DDR3", "24"},  {0x12, 0x14, 1, "memoryType", "DDR2 FB-DIMM", "20"},
        {0x12, 0x60, 1, "memoryType", "96", "96"},    {0x15, 1333, 2, "speed", "1333 MT/s", "1333"},
        {0x15, 0, 2, "speed", "Unknown", "0"},        {0x0E, 0x0D, 1, "formFactor", "SODIMM", "13"},
        {0x0F, 2, 1, "deviceSet", "2", "2"},          {0x0F, 0, 1, "deviceSet", "0", "0"},
        {0x10, 2, 1, "deviceLocator", "B", "B"},      {0x11, 0, 1, "bankLocator", "", ""},
    };
    for (const auto& c : cases) {
        const XmlObject document = withField(c.offset, c.field, c.width);
        EXPECT_EQ(Value(document, 17, c.name), c.value) << c.name << " " << c.field;
        EXPECT_EQ(Raw(document, 17, c.name), c.raw) << c.name << " " << c.field;
    }
    // A string index beyond the strings names nothing that could be shown.
    EXPECT_EQ(Raw(withField(0x10, 3, 1), 17, "deviceLocator"), "(none)");
}

TEST(SmbiosDecoder, DecodesMemoryDeviceSizes) {
    const struct {
        uint16_t word;
        uint32_t extended;
        size_t length;
        const char* value;
        const char* raw;
        const char* extendedRaw;
    } cases[] = {
        {2048, 0, kDeviceLength27, "2048 MB", "2048", "(none)"},
        {0x8200, 0, kDeviceLength27, "512 KB", "33280", "(none)"},
        {0x7FFF, 32768, kDeviceLength27, "32768 MB", "32767", "32768"},
        {0x7FFF, 0x80000000 | 65536, kDeviceLength27, "65536 MB", "32767", "65536"},  // bit 31 is reserved
        {0x7FFF, 0, kDeviceLength26, "32767 MB", "32767", "(none)"},  // before the extended size existed
        {0xFFFF, 0, kDeviceLength27, "Unknown", "65535", "(none)"},
        {0, 0, kDeviceLength27, "No Module Installed", "0", "(none)"},
    };
    for (const auto& c : cases) {
        Formatted device = MemoryDevice(c.word, c.length);
        if (c.length > 0x1C) device.Set(0x1C, c.extended, 4);
        const XmlObject document = Decode(SmbiosBuilder().Add(17, kDevice, device));
        EXPECT_EQ(Value(document, 17, "size"), c.value) << c.word;
        EXPECT_EQ(Raw(document, 17, "size"), c.raw) << c.word;
        EXPECT_EQ(Raw(document, 17, "extendedSize"), c.extendedRaw) << c.word;
    }
}

TEST(SmbiosDecoder, ResolvesExtendedSpeedsAndCapacities) {
    XmlObject document = Decode(
        SmbiosBuilder()
            .Add(17, kDevice, MemoryDevice(1024, kDeviceLength33).Set(0x15, 0xFFFF, 2).Set(0x54, 70000, 4))
            .Add(16, kArray, Formatted(kArrayLength27).Set(0x07, 0x80000000, 4).Set(0x0F, uint64_t{8} << 40, 8)));
    EXPECT_EQ(Raw(document, 17, "speed"), "70000");
    // 8 TB counts more kilobytes than a 32-bit int holds.
    EXPECT_EQ(Raw(document, 16, "maximumCapacity"), "200000000H");
    EXPECT_EQ(Value(document, 16, "maximumCapacity"), "8 TB");
}

TEST(SmbiosDecoder, ResolvesExtendedMappedAddressesInKilobytes) {
    const struct {
        uint32_t start, end;
        uint64_t extendedStart, extendedEnd;
        size_t length;
        const char* startText;
        const char* endText;
    } cases[] = {
        {0, 0x3FFFFF, 0, 0, kMappedLength21, "0H", "3FFFFFH"},
        {0x400000, 0xFFFFFFFE, 0, 0, kMappedLength27, "400000H", "FFFFFFFEH"},
        {0xFFFFFFFF, 0xFFFFFFFF, uint64_t{1} << 32, 0x8FFFFFFFF, kMappedLength27, "400000H", "23FFFFFH"},
        {0xFFFFFFFF, 0xFFFFFFFF, 0, 0, kMappedLength21, "(none)", "(none)"},  // too short for them
    };
    for (const auto& c : cases) {
        Formatted mapped = MappedAddress(c.start, c.end, kDevice, c.length);
        if (c.length >= kMappedLength27) mapped.Set(0x13, c.extendedStart, 8).Set(0x1B, c.extendedEnd, 8);
        const XmlObject document = Decode(SmbiosBuilder().Add(20, 0x1200, mapped));
        EXPECT_EQ(Raw(document, 20, "StartAddr"), c.startText) << c.start;
        EXPECT_EQ(Value(document, 20, "StartAddr"), c.startText) << c.start;
        EXPECT_EQ(Raw(document, 20, "EndAddr"), c.endText) << c.end;
        EXPECT_EQ(Raw(document, 20, "MemDeviceHandle"), "1100h");
    }
}

TEST(SmbiosDecoder, ReadsCacheSizesInBothGranularities) {
    const struct {
        uint16_t word;
        uint32_t wide;
        const char* raw;
        const char* value;
    } cases[] = {
        {256, 0, "256", "256 KB"},
        {0x8000 | 160, 0, "10240", "10 MB"},
        {0xFFFF, 768, "768", "768 KB"},
        {0xFFFF, 0x80000000 | 1024, "65536", "64 MB"},
        // The largest that a signed 32-bit int holds, and one more.
        {0xFFFF, 0x7FFFFFFF, "2147483647", "2147483647 KB"},
        {0xFFFF, 0x80000000 | 0x2000000, "80000000H", "2 TB"},
    };
    for (const auto& c : cases) {
        const XmlObject document =
            Decode(SmbiosBuilder().Add(7, 0x0700, Cache(3, c.word, kCacheLength31).Set(0x17, c.wide, 4), {"L3"}));
        EXPECT_EQ(Raw(document, 7, "installedCacheSize"), c.raw) << c.word << " " << c.wide;
        EXPECT_EQ(Value(document, 7, "installedCacheSize"), c.value) << c.word << " " << c.wide;
    }
    // Before version 3.1 there is no 32-bit field to defer to.
    const XmlObject old = Decode(SmbiosBuilder().Add(7, 0x0700, Cache(1, 0xFFFF)));
    EXPECT_EQ(Raw(old, 7, "installedCacheSize"), "2097088");
}

TEST(SmbiosDecoder, ListsCachesLargestFirstWhereTheFirstStood) {
    XmlObject document = Decode(SmbiosBuilder()
                                    .Add(1, 0x0100, Formatted(kSystemLength))
                                    .Add(7, 0x0701, Cache(1, 32))
                                    .Add(16, kArray, Formatted(kArrayLength27))
                                    .Add(7, 0x0702, Cache(2, 256))
                                    .Add(7, 0x0703, Cache(3, 0x8000 | 96))
                                    .Add(7, 0x0704, Cache(1, 32)));
    EXPECT_EQ(Types(document), (std::vector<std::string>{"1", "7", "7", "7", "7", "16"}));
    std::vector<std::string> order;
    for (const XmlObject* cache : document.FindMatchingObjects("structure", "@type='7'")) {
        order.push_back(cache->GetAttributeValue("handle", "") + " L" + cache->GetProperty("level"));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"0703h L3", "0702h L2", "0701h L1", "0704h L1"}));
    EXPECT_EQ(document.GetXpathValue("structure[@type='7']/property[@name='installedCacheSize']/@raw", ""), "6144");
}

TEST(SmbiosDecoder, DecodesOurOemStructuresOnlyWhenAsked) {
    const SmbiosBuilder builder = std::move(SmbiosBuilder()
                                                .Add(17, 0x002F, MemoryDevice(1024))
                                                .Add(208, 0x0D00, {2})
                                                .Add(227, 0x0E00, {0, 0, 0x2F, 0x00, 3, 0xA2, 0, 4, 0xA4, 1}));
    EXPECT_EQ(Types(Decode(builder)), (std::vector<std::string>{"17"}));

    XmlObject document = Decode(builder, true);
    EXPECT_EQ(Types(document), (std::vector<std::string>{"17", "208", "227"}));
    const XmlObject* channelMode = document.FindFirstMatch("structure[@type='208']", "");
    ASSERT_NE(channelMode, nullptr);
    EXPECT_EQ(channelMode->GetProperty("ddrDualChannelMemory"), "2");

    const XmlObject* mapping = document.FindFirstMatch("structure[@type='227']", "");
    ASSERT_NE(mapping, nullptr);
    ASSERT_EQ(mapping->Children().size(), 3u);
    const std::string row = mapping->Children()[0].GetAttributeValue("value", "");
    EXPECT_EQ(row, "E3 0E 00 0E 00 00 2F 00 ");
    // Where a reader of the row finds the memory device's handle.
    EXPECT_EQ(row.substr(21, 2) + row.substr(18, 2) + "h", "002Fh");
    EXPECT_EQ(mapping->Children()[1].GetAttributeValue("value", ""), "03 A2 00");
    EXPECT_EQ(mapping->Children()[2].GetAttributeValue("name", ""), "spdLocation");
    EXPECT_EQ(mapping->Children()[2].GetAttributeValue("value", ""), "04 A4 01");
}

TEST(SmbiosDecoder, PassesFirmwareStringsThroughAsTheyAre) {
    const std::string odd = "P1 <DIMM> & \"A\"\x01\xFF  ";
    const std::string text = DecodeSmbios(SmbiosBuilder().Add(17, kDevice, MemoryDevice(1024), {odd, "B"}).Build(), {});
    const XmlObject document(text);
    EXPECT_EQ(Value(document, 17, "deviceLocator").substr(0, 15), "P1 <DIMM> & \"A\"");
    EXPECT_EQ(Value(document, 17, "bankLocator"), "B");
}

TEST(SmbiosDecoder, AcceptsBothEntryPointFormsAndRefusesBrokenOnes) {
    const SmbiosTables built = SmallMachine().Build();
    const size_t structures = 6;  // with the end structure
    const auto withEntryPoint = [&](std::vector<uint8_t> entryPoint) {
        return Types(Decode(SmbiosTables{std::move(entryPoint), built.table})).size();
    };
    std::vector<uint8_t> badChecksum = built.entryPoint;
    badChecksum[0x0C] ^= 1;
    std::vector<uint8_t> badIntermediate = EntryPoint2(built.table.size(), structures);
    ++badIntermediate[0x15];
    --badIntermediate[0x04];  // so that the outer checksum still holds
    std::vector<uint8_t> longerThanGiven = built.entryPoint;
    longerThanGiven[0x06] = 0x20;

    const struct {
        const char* what;
        std::vector<uint8_t> entryPoint;
        size_t decoded;
    } cases[] = {
        {"3.0", built.entryPoint, 5},
        {"2.8", EntryPoint2(built.table.size(), structures), 5},
        {"2.8 counting three structures", EntryPoint2(built.table.size(), 3), 3},
        {"2.8 with a table that ends after the array", EntryPoint2(71, 0), 2},
        {"none", {}, 0},
        {"cut short", std::vector<uint8_t>(built.entryPoint.begin(), built.entryPoint.begin() + 0x10), 0},
        {"longer than its bytes", longerThanGiven, 0},
        {"bad checksum", badChecksum, 0},
        {"bad intermediate checksum", badIntermediate, 0},
        {"no anchor", std::vector<uint8_t>(0x1F, 0), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(withEntryPoint(c.entryPoint), c.decoded) << c.what;
}

TEST(SmbiosDecoder, StopsAtABrokenStructureAndKeepsWhatCameBefore) {
    const SmbiosTables good = SmallMachine().Build();
    // The first memory device follows the system information with its two strings and the array.
    const size_t device = kSystemLength + sizeof("Maker") + sizeof("Workstation") + 1 + kArrayLength27 + 2;
    const auto corrupted = [&](size_t offset, uint8_t byte) {
        SmbiosTables tables = good;
        tables.table.at(offset) = byte;
        return Types(Decode(tables));
    };
    const std::vector<std::string> beforeDevice = {"1", "16"};
    EXPECT_EQ(corrupted(device + 1, 3), beforeDevice) << "length below the header";
    EXPECT_EQ(corrupted(device + 1, 0xFF), beforeDevice) << "formatted area beyond the table";
    EXPECT_EQ(corrupted(device, 127), beforeDevice) << "end of table";

    SmbiosTables unterminated = SmbiosBuilder().Add(1, 0x0100, Formatted(kSystemLength), {"Maker"}).Build();
    unterminated.table.resize(kSystemLength + 6);  // "Maker" and its NUL, not the second NUL
    EXPECT_TRUE(Types(Decode(unterminated)).empty());
}

TEST(SmbiosDecoder, DecodesEveryTruncationWithoutReadingPastIt) {
    const SmbiosTables whole = SmallMachine().Build();
    size_t decoded = 0;
    for (size_t length = 0; length <= whole.table.size(); ++length) {
        // A table of exactly this many bytes, so that the address sanitizer sees any read past it.
        const SmbiosTables cut{whole.entryPoint,
                               {whole.table.begin(), whole.table.begin() + static_cast<std::ptrdiff_t>(length)}};
        std::string text;
        ASSERT_NO_THROW(text = DecodeSmbios(cut, {.oemStructures = true})) << length;
        const size_t count = XmlObject(text).Children().size();
        EXPECT_GE(count, decoded) << length;
        decoded = count;
    }
    EXPECT_EQ(decoded, 5u);
}

TEST(SmbiosBuilder, WritesStructuresAsFirmwareDoes) {
    const SmbiosTables tables = SmbiosBuilder().Add(208, 0x0D00, {2}).Add(1, 0x0100, {1}, {"Maker"}).Build();
    const std::vector<uint8_t> expected = {208, 5, 0x00, 0x0D, 2, 0,   0,  // no strings: two NULs
                                           1,   5, 0x00, 0x01, 1, 'M', 'a', 'k', 'e', 'r', 0, 0,  //
                                           127, 4, 0xFF, 0xFE, 0, 0};
    EXPECT_EQ(tables.table, expected);
    ASSERT_EQ(tables.entryPoint.size(), 0x18u);
    EXPECT_EQ(std::string(tables.entryPoint.begin(), tables.entryPoint.begin() + 5), "_SM3_");
    EXPECT_EQ(tables.entryPoint[0x0C], expected.size());
    EXPECT_EQ(std::accumulate(tables.entryPoint.begin(), tables.entryPoint.end(), 0) % 256, 0);

    EXPECT_THROW(SmbiosBuilder().Add(1, 0, std::vector<uint8_t>(252)), std::length_error);
    EXPECT_THROW(SmbiosBuilder().Add(1, 0, {1}, {""}), std::invalid_argument);
}

class SmbiosDump : public testing::Test {
protected:
    void SetUp() override {
        mDirectory =
            std::filesystem::temp_directory_path() / ("smbios-test-" + std::to_string(getpid()) + "-" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mDirectory);
    }
    void TearDown() override { std::filesystem::remove_all(mDirectory); }

    // A dump: the entry point, padding to the table's offset, and the table.
    std::string Write(const std::vector<uint8_t>& entryPoint, const std::vector<uint8_t>& table, size_t offset = 32) {
        std::vector<uint8_t> bytes = entryPoint;
        bytes.resize(offset);
        bytes.insert(bytes.end(), table.begin(), table.end());
        std::string path = mDirectory / "dump.bin";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // The builder's 3.0 entry point, moved to the dump's table offset.
    static std::vector<uint8_t> EntryPoint3(const SmbiosTables& tables, uint64_t address = 32) {
        std::vector<uint8_t> entry = tables.entryPoint;
        for (size_t i = 0; i < 8; ++i) entry[0x10 + i] = static_cast<uint8_t>(address >> (8 * i));
        Checksum(entry, 0x05, 0, entry.size());
        return entry;
    }

    std::filesystem::path mDirectory;
};

TEST_F(SmbiosDump, ReadsTheTableThatTheEntryPointPlaces) {
    const SmbiosTables built = SmallMachine().Build();
    const std::vector<uint8_t> entries[] = {EntryPoint3(built), EntryPoint2(built.table.size(), 6, 32)};
    for (const auto& entry : entries) {
        const SmbiosTables read = host::ReadSmbiosDump(Write(entry, built.table));
        EXPECT_EQ(read.entryPoint, entry);
        EXPECT_EQ(read.table, built.table);
        EXPECT_EQ(DecodeSmbios(read, {}), DecodeSmbios(built, {}));
    }
    // A 3.x entry point gives only a bound for the table.
    std::vector<uint8_t> generous = EntryPoint3(built);
    generous[0x0D] = 0x10;
    Checksum(generous, 0x05, 0, generous.size());
    EXPECT_EQ(host::ReadSmbiosDump(Write(generous, built.table)).table, built.table);
}

TEST_F(SmbiosDump, RefusesWhatIsNoDumpNamingTheFile) {
    const SmbiosTables built = SmallMachine().Build();
    const struct {
        const char* what;
        std::vector<uint8_t> entryPoint;
        std::vector<uint8_t> table;
    } cases[] = {
        {"no entry point", std::vector<uint8_t>(32, 'x'), built.table},
        {"table beyond the file", EntryPoint3(built, 4096), built.table},
        {"table inside the entry point", EntryPoint3(built, 8), built.table},
        {"version 2 table cut short",
         EntryPoint2(built.table.size(), 6, 32),
         {built.table.begin(), built.table.end() - 1}},
    };
    for (const auto& c : cases) {
        const std::string path = Write(c.entryPoint, c.table);
        try {
            host::ReadSmbiosDump(path);
            ADD_FAILURE() << c.what;
        } catch (const KelError& error) {
            EXPECT_NE(error.GetDescription().find(path), std::string::npos) << c.what;
        }
    }
    EXPECT_THROW(host::ReadSmbiosDump((mDirectory / "missing.bin").string()), KelError);
}

}  // namespace
