/*
 * Builds SPD images with or without an error log, gives them to a simulated machine and checks
 * what BitErrorTest reports about its modules. A run goes over the memory records, reads the SPD
 * of each occupied socket, looks for a signed log and then judges two status bytes. It fails if a
 * log records an error, if no SPD could be read or if no log was found. One fixture works on
 * records added by hand, the other on the description of a whole server.
 */
#include "memory/bit_error_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <string>
#include <utility>

#include "memory/support/dimm_bench.h"
#include "memory/support/logged_error_bench.h"

namespace {

using logged_error_bench::Outcome;
using testing::HasSubstr;

using Image = std::array<uint8_t, 256>;

// Memory type codes, which SpdImage stores in byte 2; the type helps decide where the log is
// looked for.
constexpr uint8_t kDdr2 = 8, kFbDimm = 9, kDdr3 = 11;
constexpr char kBitError[] = "Single or Multiple bit error occurs";
constexpr char kNoErrorLog[] = "No DIMM SPD error log could be read";

/// Where an image keeps its error log: the signature and the two status bytes.
struct LogPlace {
    // Offsets into the image. The signature takes three bytes from its offset on, and each status
    // takes one.
    int signature, singleBit, multiBit;
};
constexpr LogPlace kDdr2Place{142, 177, 178}, kFullyBufferedPlace{190, 218, 219};

/// An image of the memory type, zero but for the bytes given.
Image SpdImage(uint8_t memoryType, std::initializer_list<std::pair<int, uint8_t>> bytes = {}) {
    // The braces clear the array, so an image without a log has no signature by accident.
    Image image{};
    image[2] = memoryType;
    for (const auto& [offset, value] : bytes) image[offset] = value;
    return image;
}

/// The image with an error log at the place, holding the two statuses.
Image WithLog(Image image, const LogPlace& place, uint8_t singleBit, uint8_t multiBit) {
    // The three signature bytes mark the statuses as meaningful. The image is taken by value, so
    // calls can be nested to put a log in both places.
    image[place.signature] = '$';
    image[place.signature + 1] = 0x0E;
    image[place.signature + 2] = 0x11;
    image[place.singleBit] = singleBit;
    image[place.multiBit] = multiBit;
    return image;
}

class BitErrorTestRun : public logged_error_bench::Bench {
protected:
    BitErrorTestRun() {
        machine.health = true;
        device.AddTest(new BitErrorTest(&device));
    }
};

TEST_F(BitErrorTestRun, FailsWhenEitherStatusOfADimmsOwnLogRecordsAnError) {
    // In these rows a status is an error when it is not zero and its low three bits are not all
    // set: 0x06 ends in 110 and fails, while 0x0F and 0xFF end in 111 and pass. One bad status is
    // enough, as with 0x02 beside 0xFF. A DDR2 module is read in its own place if a log is signed
    // there, and otherwise in the fully buffered place.
    const struct {
        const char* what;
        Image image;
        const char* title;  // nullptr: passed
    } cases[] = {
        {"clear statuses", WithLog(SpdImage(kDdr2), kDdr2Place, 0x00, 0x00), nullptr},
        {"erased statuses", WithLog(SpdImage(kDdr2), kDdr2Place, 0xFF, 0xFF), nullptr},
        {"statuses with their low three bits set", WithLog(SpdImage(kDdr2), kDdr2Place, 0x0F, 0x07), nullptr},
        {"a single-bit error alone", WithLog(SpdImage(kDdr2), kDdr2Place, 0x01, 0x00), kBitError},
        {"a multi-bit error alone", WithLog(SpdImage(kDdr2), kDdr2Place, 0x00, 0x06), kBitError},
        // Without the log's signature the bytes are whatever the module's maker left in them.
        {"statuses without a log", SpdImage(kDdr2, {{177, 0x01}, {178, 0x01}}), kNoErrorLog},
        {"a DDR3 log in the fully buffered place", WithLog(SpdImage(kDdr3), kFullyBufferedPlace, 0x00, 0x03),
         kBitError},
        {"an FB-DIMM log", WithLog(SpdImage(kFbDimm), kFullyBufferedPlace, 0x02, 0xFF), kBitError},
        {"a DDR2 module with its log in the fully buffered place",
         WithLog(SpdImage(kDdr2), kFullyBufferedPlace, 0x00, 0x01), kBitError},
        // Each layout reads its own place only.
        {"a DDR3 module with errors in the DDR2 place",
         WithLog(WithLog(SpdImage(kDdr3), kDdr2Place, 0x01, 0x01), kFullyBufferedPlace, 0x00, 0x00), nullptr},
        {"a DDR2 module with errors in the fully buffered place only",
         WithLog(SpdImage(kDdr2, {{218, 0x01}, {219, 0x01}}), kDdr2Place, 0x00, 0x00), nullptr},
    };
    AddRecord(1, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The one record stays and its image is replaced for each row, so a result must not linger
        // from the row before.
        machine.SetDriverDimm(1, 2, c.image);
        const Outcome outcome = Run("BitErrorTest");
        EXPECT_EQ(outcome.state, c.title != nullptr ? "failed" : "passed");
        EXPECT_EQ(outcome.errorTitle, c.title != nullptr ? c.title : "");
        // This compares pointers, not text, so a row that expects a bit error has to name
        // kBitError itself rather than repeat its words.
        if (c.title == kBitError) {
            EXPECT_THAT(outcome.errorDescription, HasSubstr("Board: 1, DIMM: 2"));
        }
    }
}

TEST_F(BitErrorTestRun, ReadsEveryDimmWithValidSpdAndNamesEachOneInError) {
    const Image failing = WithLog(SpdImage(kDdr3), kFullyBufferedPlace, 0x01, 0x00);
    const Image clean = WithLog(SpdImage(kDdr3), kFullyBufferedPlace, 0x00, 0x00);
    // The first element is spelled as a pair to fix the type of the list; the plain braces after
    // it are converted to that type.
    for (const auto& [board, dimm] : {std::pair{0, 1}, {1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3}}) {
        MemDevice& record = AddRecord(board, dimm);
        record.deviceLocator = "PROC " + std::to_string(board) + " DIMM " + std::to_string(dimm);
        // Size 0 marks the socket as empty, and it must not appear in the output at all, not even
        // as unread.
        record.sizeK = board == 2 && dimm == 3 ? 0 : 1024;  // the last socket is empty
    }
    machine.SetDriverDimm(0, 1, failing);
    machine.SetDriverDimm(1, 1, clean);
    machine.SetDriverDimm(1, 2, failing, false);  // not read, so not judged
    machine.SetDriverDimm(2, 1, SpdImage(kDdr3));
    machine.SetDriverDimm(2, 2, failing);

    const Outcome outcome = Run("BitErrorTest");
    EXPECT_EQ(outcome.errorTitle, kBitError);
    // Just the two failing modules are named. Their numbers are unique on this machine, so no
    // module name follows them.
    EXPECT_THAT(outcome.errorDescription, HasSubstr(", Board: 0, DIMM: 1; Board: 2, DIMM: 2, "));
    // Four modules are read, as the one at board 1, DIMM 2 is not, and three logs are found, as
    // the module at board 2, DIMM 1 has none.
    EXPECT_EQ(outcome.output,
              "DIMM = PROC 0 DIMM 1, error log records an error\n"
              "DIMM = PROC 1 DIMM 1, error log clear\n"
              "DIMM = PROC 1 DIMM 2, SPD not read\n"
              "DIMM = PROC 2 DIMM 1, no error log in its SPD\n"
              "DIMM = PROC 2 DIMM 2, error log records an error\n"
              "DIMMs read: 4, Error logs: 3");
}

// The naming rules can give two modules one board and DIMM: each comes with its name.
TEST_F(BitErrorTestRun, NumbersThatAnotherModuleHasComeWithTheModulesName) {
    // One image serves both records below, since they share board 0 and DIMM 1, so both are
    // reported as failing.
    machine.SetDriverDimm(0, 1, WithLog(SpdImage(kDdr2), kDdr2Place, 0x01, 0x00));
    for (const char* name : {"DIMM 1A", "DIMM 1B"}) {
        MemDevice& record = AddRecord(0, 1);
        record.bankLocator = "Bank 0";
        record.dimmName = name;
        record.sizeK = 1024;
    }
    EXPECT_THAT(Run("BitErrorTest").errorDescription,
                HasSubstr(", Board: 0, DIMM: 1 (Bank 0 - DIMM 1A); Board: 0, DIMM: 1 (Bank 0 - DIMM 1B), "));
}

class BitErrorTestOnTheServer : public dimm_bench::Bench {};

// Its modules are there, but neither the driver nor an EEPROM hands over their SPD.
TEST_F(BitErrorTestOnTheServer, FailsWhenNoModuleCouldBeRead) {
    // Matches a self-closing eeprom or dimm element; excluding the closing bracket keeps a match
    // within one element.
    const std::regex spdElements("<(eeprom|dimm) [^>]*/>");
    DescribeWhole(std::regex_replace(dimm_bench::ServerDescription(), spdElements, ""));
    TotalMemoryDevice& server = Identify();
    ::Test* test = server.FindTest("BitErrorTest");
    ASSERT_NE(test, nullptr);
    const Outcome outcome = Run(*test);
    EXPECT_EQ(outcome.state, "failed");
    EXPECT_EQ(outcome.errorTitle, "No DIMM SPD could be read");
    EXPECT_EQ(outcome.output,
              "DIMM = PROC 1 DIMM 1, SPD not read\nDIMM = PROC 1 DIMM 2, SPD not read\n"
              "DIMM = PROC 2 DIMM 1, SPD not read\nDIMM = PROC 2 DIMM 2, SPD not read\nDIMMs read: 0, Error logs: 0");

    // The untouched description is the control: with its SPD elements back, the same four modules
    // are read, so their removal caused the failure above.
    DescribeWhole(dimm_bench::ServerDescription());
    TotalMemoryDevice& whole = Identify();
    EXPECT_THAT(Run(*whole.FindTest("BitErrorTest")).output, testing::EndsWith("DIMMs read: 4, Error logs: 4"));
}

// Each module's status bytes are there, some of them recording errors, but no module keeps the
// log that would make them mean anything.
TEST_F(BitErrorTestOnTheServer, FailsWhenNoModuleKeepsAnErrorLog) {
    // The directory comes from the build as a macro; its files are copied and changed in the
    // test's own directory.
    const std::filesystem::path machines = QUENLAR_MACHINES_DIR;
    std::filesystem::create_directory(directory / "spd");
    for (const auto& entry : std::filesystem::directory_iterator(machines / "spd")) {
        if (entry.path().extension() != ".spd") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Three bytes are replaced by three zeros, so the image keeps its length and the status
        // bytes stay at their offsets. Both places are cleared, whatever the module's type.
        for (const LogPlace& place : {kDdr2Place, kFullyBufferedPlace}) image.replace(place.signature, 3, 3, '\0');
        std::ofstream(directory / "spd" / entry.path().filename(), std::ios::binary) << image;
    }
    // The description is placed beside the altered spd directory, in the same layout as the
    // originals.
    std::filesystem::copy_file(machines / "faulty-server.xml", directory / "faulty-server.xml");
    Load(directory / "faulty-server.xml");
    const Outcome outcome = Run(*Identify().FindTest("BitErrorTest"));
    EXPECT_EQ(outcome.state, "failed");
    // The modules were read this time, so the title must differ from the one for unreadable SPD.
    EXPECT_EQ(outcome.errorTitle, kNoErrorLog);
    EXPECT_THAT(outcome.output,
                HasSubstr("DIMM = PROC 2 DIMM 2, no error log in its SPD\nDIMMs read: 4, Error logs: 0"));
}

TEST_F(BitErrorTestRun, IsACompleteTestThatHoldsItsDevice) {
    ::Test& test = *device.FindTest("BitErrorTest");
    const XmlObject description(test.GetXmlString());
    EXPECT_EQ(description.GetAttributeValue(xmldef::caption, ""), "Bit Error test");
    EXPECT_EQ(description.GetAttributeValue(xmldef::description, ""),
              "This test reports any Bit errors that have been logged by the system.");
    // An attribute that is missing gives the empty default and fails the comparison, so each flag
    // has to be present and not merely unset.
    for (const char* flag : {"interactive", "requiresMedia", "requiresEquipment", "requiresWindow", "quick",
                             "localOnly", "fieldtest", "destructive", "romTest"})
        EXPECT_EQ(description.GetAttributeValue(flag, ""), "0") << flag;
    for (const char* flag : {"complete", "singleThread"})
        EXPECT_EQ(description.GetAttributeValue(flag, ""), "1") << flag;
    EXPECT_TRUE(test.LocksDevice());
}

TEST_F(BitErrorTestRun, IsStoredAsTheTestPartAlone) {
    logged_error_bench::ExpectStoredAsTheTestPartAlone<BitErrorTest>("BitErrorTest");
}

}  // namespace
