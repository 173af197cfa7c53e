#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "host/persist.h"
#include "host/text.h"
#include "host/xml.h"
#include "memory/dimm/set_dimm_spd_info_test.h"
#include "memory/dimm/set_dimm_spd_info_test_ipmi.h"
#include "memory/support/dimm_bench.h"

namespace {

using dimm_bench::kDdr2;
using dimm_bench::kDdr3;
using dimm_bench::Outcome;
using dimm_bench::SpdData;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// The error log's status and count bytes, in the DDR2 and the fully buffered layout.
constexpr int kSingleBitStatus = 177, kMultiBitStatus = 178, kSingleBitCount = 180, kMultiBitCount = 181;
constexpr int kFbSingleBitCount = 220;

constexpr char kMismatch[] = "Error comparing SPD byte data.";
constexpr char kWriteFailed[] = "Error writing SPD byte.";
constexpr char kReadFailed[] = "Error reading SPD byte to confirm data.";
constexpr char kClearBoth[] = "VerifyDimmSpdValue='0' SetDimmSpdSBE='1' SetDimmSpdMBE='1'";

/// One module, PROC 1 DIMM 2, whose SPD the resilient-memory driver hands over and which both
/// ROM calls and the management controller reach.
template <class Variant>
class SpdErrorCounts : public dimm_bench::Bench {
protected:
    static constexpr int kBoard = 1, kDimm = 2;

    ::Test& Install(const std::string& image, const std::string& eepromAttributes = "") {
        this->ClearRecords();
        this->Describe("health='1' ipmi='1'", "<eeprom board='1' dimm='2' " + eepromAttributes + " data='" + image +
                                                  "'/><resilientMemory><dimm board='1' dimm='2'/></resilientMemory>");
        return Attach();
    }
    /// The same module, but the road that the variant takes to its SPD does not answer.
    ::Test& InstallUnreachable(const std::string& image) {
        this->ClearRecords();
        if constexpr (std::is_same_v<Variant, SetDimmSPDInfoTestIpmi>) {
            this->Describe("health='1'", "<eeprom board='1' dimm='2' data='" + image +
                                             "'/><resilientMemory><dimm board='1' dimm='2'/></resilientMemory>");
        } else {
            // Only the board controller reaches it, as the driver leaves its SPD to it.
            this->Describe("health='1'",
                           "<boardController channels='2'/><eeprom i2cChannel='1' i2cAddress='0xA2' data='" + image +
                               "'/><resilientMemory><dimm board='1' dimm='2' validSpd='0'/>"
                               "</resilientMemory>");
        }
        return Attach(1, 0xA2);
    }
    uint8_t EepromByte(int offset) { return this->machine->ReadSpdByte(kBoard, kDimm, offset).value(); }

private:
    ::Test& Attach(uint8_t i2cChannel = 0, uint8_t i2cAddress = 0) {
        this->AddRecord(kBoard, kDimm, "PROC 1 DIMM 2", i2cChannel, i2cAddress);
        auto* test = new Variant(&this->device);
        this->device.AddTest(test);
        return *test;
    }
};

using Variants = testing::Types<SetDimmSPDInfoTest, SetDimmSPDInfoTestIpmi>;
TYPED_TEST_SUITE(SpdErrorCounts, Variants);

const std::string kLoggedErrors =
    SpdData(kDdr2, {{kSingleBitStatus, 0x01}, {kSingleBitCount, 5}, {kMultiBitStatus, 0x02}, {kMultiBitCount, 7}});

TYPED_TEST(SpdErrorCounts, ClearedCountsReadBackAsZero) {
    ::Test& test = this->Install(kLoggedErrors);
    EXPECT_EQ(this->Run(test, kClearBoth).state, "passed");
    for (const int offset : {kSingleBitStatus, kSingleBitCount, kMultiBitStatus, kMultiBitCount})
        EXPECT_EQ(this->EepromByte(offset), 0) << offset;
    EXPECT_EQ(this->Run(test).state, "passed");
}

TYPED_TEST(SpdErrorCounts, ClearsOnlyTheGroupsPicked) {
    const struct {
        const char* attributes;
        uint8_t singleBitCount, multiBitCount;
    } cases[] = {
        {"VerifyDimmSpdValue='0' SetDimmSpdSBE='1'", 0, 7},
        {"VerifyDimmSpdValue='0' SetDimmSpdMBE='1'", 5, 0},
        {"VerifyDimmSpdValue='0'", 5, 7},
    };
    for (const auto& c : cases) {
        ::Test& test = this->Install(kLoggedErrors);
        EXPECT_EQ(this->Run(test, c.attributes).state, "passed") << c.attributes;
        EXPECT_EQ(this->EepromByte(kSingleBitCount), c.singleBitCount) << c.attributes;
        EXPECT_EQ(this->EepromByte(kMultiBitCount), c.multiBitCount) << c.attributes;
    }
}

TYPED_TEST(SpdErrorCounts, VerifyingFailsOnALoggedCountAndWritesNothing) {
    ::Test& test = this->Install(SpdData(kDdr2, {{kSingleBitCount, 5}}));
    const Outcome outcome = this->Run(test);
    EXPECT_EQ(outcome.state, "failed");
    EXPECT_THAT(outcome.errorTitle, StartsWith(kMismatch));
    EXPECT_THAT(outcome.errorDescription, HasSubstr(". Card=01, DIMM=02, offset=B4, actual=05"));
    EXPECT_THAT(outcome.errorDescription, Not(HasSubstr("offset=B1")));
    EXPECT_EQ(this->EepromByte(kSingleBitCount), 5);
}

// Such a byte is named once with its module, and claims no logged error.
TYPED_TEST(SpdErrorCounts, AByteTheModuleDoesNotTakeFails) {
    ::Test& test = this->Install(kLoggedErrors, "writeProtected='1'");
    const Outcome outcome = this->Run(test, kClearBoth);
    EXPECT_EQ(outcome.state, "failed");
    EXPECT_EQ(outcome.errorTitle, kWriteFailed);
    EXPECT_THAT(outcome.errorDescription, HasSubstr(". Card=01, DIMM=02, offset=B1 B4 B2 B5, not written"));
    EXPECT_THAT(outcome.errorDescription, Not(HasSubstr("Error Type")));
    EXPECT_EQ(this->EepromByte(kSingleBitCount), 5);
}

TYPED_TEST(SpdErrorCounts, AByteThatCannotBeReadFailsAlsoWhenOnlyVerifying) {
    ::Test& test = this->InstallUnreachable(SpdData(kDdr2));
    const Outcome outcome = this->Run(test);
    EXPECT_EQ(outcome.state, "failed");
    EXPECT_EQ(outcome.errorTitle, kReadFailed);
    EXPECT_THAT(outcome.errorDescription, HasSubstr(". Card=01, DIMM=02, offset=B1 B4 B2 B5, not read"));
    EXPECT_THAT(outcome.errorDescription, Not(HasSubstr("Error Type")));
}

// Such a socket may be empty: it is not judged, and a run that judged no module does not pass.
// One that holds a module says so in the output.
TYPED_TEST(SpdErrorCounts, SkipsASocketWhoseSpdIsNotValid) {
    const std::string invalid = "<eeprom board='1' dimm='2' data='" + kLoggedErrors + "'/>";
    const std::string clean = "<eeprom board='1' dimm='3' data='" + SpdData(kDdr2) + "'/>";
    const struct {
        const char* name;
        std::string eeproms, dimms;
        const char* state;
        const char* title;
        const char* output;
    } cases[] = {
        {"beside a clean module", invalid + clean, "<dimm board='1' dimm='3'/>", "passed", "",
         "Card=01, DIMM=02, SPD not read\nCard=01, DIMM=03, SPD read\n"},
        {"alone", invalid, "", "failed", "No DIMM SPD could be read",
         "Card=01, DIMM=02, SPD not read\nCard=01, DIMM=03, SPD not read\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        this->ClearRecords();
        this->Describe("health='1' ipmi='1'", c.eeproms + "<resilientMemory><dimm board='1' dimm='2' validSpd='0'/>" +
                                                  c.dimms + "</resilientMemory>");
        this->AddRecord(1, 2, "PROC 1 DIMM 2");
        this->AddRecord(1, 3, "PROC 1 DIMM 3");
        auto* test = new TypeParam(&this->device);
        this->device.AddTest(test);
        const Outcome outcome = this->Run(*test);
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.errorTitle, c.title);
        EXPECT_THAT(outcome.errorDescription, Not(HasSubstr("DIMM=02")));
        EXPECT_EQ(outcome.output, c.output);
    }
}

// The naming rules can give two modules one board and DIMM: the card and DIMM then come with the
// module's name.
TYPED_TEST(SpdErrorCounts, NumbersThatAnotherModuleHasComeWithTheModulesName) {
    this->ClearRecords();
    this->Describe("health='1' ipmi='1'", "<eeprom board='1' dimm='2' data='" + kLoggedErrors +
                                              "'/><resilientMemory><dimm board='1' dimm='2'/></resilientMemory>");
    for (const char* name : {"DIMM 2A", "DIMM 2B"}) this->AddRecord(1, 2, name).bankLocator = "Bank 1";
    auto* test = new TypeParam(&this->device);
    this->device.AddTest(test);
    const Outcome outcome = this->Run(*test);
    EXPECT_EQ(outcome.state, "failed");
    EXPECT_THAT(outcome.errorDescription, HasSubstr(". Card=01, DIMM=02 (Bank 1 - DIMM 2A), offset=B1"));
    EXPECT_THAT(outcome.errorDescription, HasSubstr(". Card=01, DIMM=02 (Bank 1 - DIMM 2B), offset=B1"));
    EXPECT_EQ(outcome.output,
              "Card=01, DIMM=02 (Bank 1 - DIMM 2A), SPD read\nCard=01, DIMM=02 (Bank 1 - DIMM 2B), SPD read\n");
}

class SpdErrorCountVariants : public dimm_bench::Bench {
protected:
    /// The device's test for PROC 1 DIMM 2 with that SPD, by ROM calls when rom is set, else
    /// through the management controller.
    ::Test& Install(bool rom, const std::string& image) {
        ClearRecords();
        Describe("health='1' ipmi='1'", "<eeprom board='1' dimm='2' data='" + image +
                                            "'/><resilientMemory><dimm board='1' dimm='2'/></resilientMemory>");
        AddRecord(1, 2, "PROC 1 DIMM 2");
        ::Test* test =
            rom ? static_cast<::Test*>(new SetDimmSPDInfoTest(&device)) : new SetDimmSPDInfoTestIpmi(&device);
        device.AddTest(test);
        return *test;
    }
};

TEST_F(SpdErrorCountVariants, OverIpmiOnlyTheLowTwoBitsOfAStatusCount) {
    const struct {
        bool rom;
        int offset;
        uint8_t status;
        const char* detail;  // empty when the byte passes
    } cases[] = {
        {false, kSingleBitStatus, 0x08, ""},
        {true, kSingleBitStatus, 0x08, ". Card=01, DIMM=02, offset=B1, actual=08"},
        {false, kSingleBitStatus, 0x09,
         "Error Type=Correctable error threshold exceeded. Card=01, DIMM=02, offset=B1, actual=01...;"},
        {false, kMultiBitStatus, 0x0A,
         "Error Type=An Uncorrectable error occurred. Card=01, DIMM=02, offset=B2, actual=02...;"},
        {false, kSingleBitCount, 0x0C,
         "Error Type=Correctable error threshold exceeded. Card=01, DIMM=02, offset=B4, actual=12...;"},
    };
    for (const auto& c : cases) {
        ::Test& test = Install(c.rom, SpdData(kDdr2, {{c.offset, c.status}}));
        const Outcome outcome = Run(test);
        const std::string expected = *c.detail == '\0' ? "passed" : "failed";
        EXPECT_EQ(outcome.state, expected) << c.offset << " " << int{c.status};
        if (*c.detail == '\0') continue;
        EXPECT_EQ(outcome.errorTitle, c.rom ? kMismatch : std::string(kMismatch) + " ");
        EXPECT_THAT(outcome.errorDescription, HasSubstr(std::string(", ") + c.detail + ", "));
    }
}

TEST_F(SpdErrorCountVariants, FindTheLogWhereTheirLayoutSays) {
    // A count logged in the fully buffered place of a DDR3 module.
    const std::string ddr3 = SpdData(kDdr3, {{kFbSingleBitCount, 3}});
    const struct {
        bool rom;
        bool fullyBufferedDevice;
        const char* state;
    } cases[] = {
        {false, false, "failed"},  // each module's own SPD gives its layout
        {true, true, "failed"},
        {true, false, "passed"},  // the device's memory type gives every module the DDR2 layout
    };
    for (const auto& c : cases) {
        device.mDdr2Fbd = c.fullyBufferedDevice;
        ::Test& test = Install(c.rom, ddr3);
        const Outcome outcome = Run(test);
        EXPECT_EQ(outcome.state, c.state) << c.rom << c.fullyBufferedDevice;
        if (outcome.state == "failed") {
            EXPECT_THAT(outcome.errorDescription, HasSubstr("offset=DC, actual=03"));
        }
    }
}

TEST_F(SpdErrorCountVariants, WalkTheSystemBoardAndCardsUpTo32) {
    const std::string logged = SpdData(kDdr2, {{kSingleBitCount, 5}});
    // The logged count fails a module that the walk reaches; one beyond it leaves none judged.
    const struct {
        int board;
        const char* title;
    } cases[] = {{0, kMismatch}, {32, kMismatch}, {33, "No DIMM SPD could be read"}};
    for (const auto& c : cases) {
        ClearRecords();
        const std::string place = "board='" + std::to_string(c.board) + "' dimm='1'";
        Describe("health='1'", strprintf("<eeprom %s data='%s'/><resilientMemory><dimm %s/></resilientMemory>",
                                         place.c_str(), logged.c_str(), place.c_str()));
        AddRecord(c.board, 1, "DIMM 1");
        auto* test = new SetDimmSPDInfoTest(&device);
        device.AddTest(test);
        EXPECT_THAT(Run(*test).errorTitle, StartsWith(c.title)) << c.board;
    }
}

TEST_F(SpdErrorCountVariants, AreOneTestWithThreeSwitches) {
    device.AddTest(new SetDimmSPDInfoTest(&device));
    device.AddTest(new SetDimmSPDInfoTestIpmi(&device));
    ASSERT_EQ(device.Tests().size(), 1u);
    EXPECT_NE(dynamic_cast<SetDimmSPDInfoTestIpmi*>(device.Tests().front()), nullptr);
    XmlObject description(device.Tests().front()->GetXmlString());
    EXPECT_EQ(description.GetAttributeValue("name", ""), "SetdimmspdinfoTest");
    std::string defaults;
    for (const XmlObject* parameter : description.FindObjects("parameter"))
        defaults +=
            parameter->GetAttributeValue("name", "") + "=" + parameter->GetAttributeValue("defaultValue", "") + " ";
    EXPECT_THAT(defaults, HasSubstr("SetDimmSpdSBE=0 SetDimmSpdMBE=0 VerifyDimmSpdValue=1 "));
}

TEST_F(SpdErrorCountVariants, SurviveTheStateFile) {
    dimm_bench::ExpectStoredWithItsFailureCode<SetDimmSPDInfoTest>("SetDimmSPDInfoTest");
    dimm_bench::ExpectStoredWithItsFailureCode<SetDimmSPDInfoTestIpmi>("SetDimmSPDInfoTestIpmi");
}

// Without its management controller the server's clean modules cannot be read: each is named
// once, and no logged error is claimed.
TEST_F(SpdErrorCountVariants, OnTheServerWithoutIpmiNameEachUnreadModuleOnce) {
    DescribeWhole(dimm_bench::Replaced(dimm_bench::ServerDescription(), "ipmi=\"1\"", "ipmi=\"0\""));
    TotalMemoryDevice& server = Identify();
    ::Test* test = server.FindTest("SetdimmspdinfoTest");
    ASSERT_NE(test, nullptr);
    const Outcome outcome = Run(*test);
    EXPECT_EQ(outcome.state, "failed");
    EXPECT_EQ(outcome.errorTitle, kReadFailed);
    for (const char* module : {"Card=01, DIMM=01", "Card=01, DIMM=02", "Card=02, DIMM=01", "Card=02, DIMM=02"}) {
        const std::string part = std::string(". ") + module + ", offset=DA DC DB DD, not read";
        const size_t first = outcome.errorDescription.find(part);
        EXPECT_NE(first, std::string::npos) << part;
        EXPECT_EQ(outcome.errorDescription.find(module, first + part.size()), std::string::npos) << module;
    }
    EXPECT_THAT(outcome.errorDescription, Not(HasSubstr("Error Type")));
    EXPECT_THAT(outcome.errorDescription, Not(HasSubstr("actual")));
}

TEST_F(SpdErrorCountVariants, PassOnTheServerAndClearTheFaultyServersLog) {
    Load(QUENLAR_MACHINES_DIR "/server.xml");
    TotalMemoryDevice& server = Identify();
    server.AddTest(new SetDimmSPDInfoTestIpmi(&server));
    EXPECT_EQ(Run(*server.Tests().back()).state, "passed");

    Load(QUENLAR_MACHINES_DIR "/faulty-server.xml");
    TotalMemoryDevice& faulty = Identify();
    auto* test = new SetDimmSPDInfoTestIpmi(&faulty);
    faulty.AddTest(test);
    const Outcome logged = Run(*test);
    EXPECT_EQ(logged.state, "failed");
    EXPECT_THAT(logged.errorDescription, HasSubstr("Card=02, DIMM=01, offset=DA"));
    EXPECT_EQ(Run(*test, kClearBoth).state, "passed");
    EXPECT_EQ(Run(*test).state, "passed");
}

}  // namespace
