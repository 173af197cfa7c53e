// The memory protection tests' base: the titles of stored failure codes, the texts of the
// firmware's values, the failures' descriptions, and the stored forms of the four classes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "host/errors.h"
#include "host/persist.h"
#include "memory/memxml.h"
#include "memory/support/protection_bench.h"

namespace {

using memory_test::DynamicType;
using memory_test::ProtectionBench;
using memory_test::ResilientFirmware;
using memory_test::WorkingDirectory;

// The base with its stored code open to the cases.
class CodeProbe : public ZelTest {
public:
    using ZelTest::errorCode;
};

/// The title that CheckForErrors throws; empty when it returns.
std::string CheckedTitle(uint32_t code) {
    CodeProbe test;
    test.errorCode = code;
    try {
        test.CheckForErrors();
    } catch (const KelError& error) {
        EXPECT_EQ(error.GetDescription(), "");
        EXPECT_EQ(error.GetDetail(), "");
        return error.GetTitle();
    }
    return "";
}

TEST(ZelTest, ThrowsTheTitleOfTheStoredCode) {
    const struct {
        uint32_t code;
        const char* title;
    } cases[] = {
        {0, ""},
        {1, "Memory compare mismatch"},
        {52, "Memory leds are not functional"},
        {72, "Health driver not loaded"},
        {75, "Driver did not process command"},
        {80, "Zelguard mode is not configured for online spare"},
        {87, "Zelguard mode is not configured for mirrored mode"},
        {88, "Zelguard mode is not configured for RAID mode"},
        {89, "Error correction code"},
        {90, "Driver not loaded"},
        {91, "Memory allocation"},
        {92, "Driver did not process command"},
        {95, "Invalid parameters"},
        // The codes that failures throw with titles of their own, and codes that nothing stores.
        {81, "Unknown"},
        {86, "Unknown"},
        {93, "Unknown"},
        {96, "Unknown"},
        {4294967295u, "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CheckedTitle(c.code), c.title);
    }
}

TEST(ZelTest, NamesEachValueOfTheRecordsAndNoOther) {
    using Text = char* (*)(int, char*, int);
    const struct {
        Text text;
        int value;
        const char* expected;
    } cases[] = {
        {&ZelTest::GetXlatedString_ResMemDIMMStatus, 0, "DIMM not present or initialized"},
        {&ZelTest::GetXlatedString_ResMemDIMMStatus, 10, "DIMM does not match with interleaved DIMM"},
        {&ZelTest::GetXlatedString_ResMemDIMMStatus, 11, "Unknown"},
        {&ZelTest::GetXlatedString_ResMemCartHealth, 11, "cartridge RAID DIMM error"},
        {&ZelTest::GetXlatedString_ResMemCartHealth, 12, "Unknown"},
        {&ZelTest::GetXlatedString_ResMemCartState, 2, "cartridge online"},
        {&ZelTest::GetXlatedString_ResMemCartState, 3, "Unknown"},
        {&ZelTest::GetXlatedString_ResMemSubsysStatus, 12, "advanced ECC, ECC errors present"},
        {&ZelTest::GetXlatedString_ResMemSubsysStatus, 13, "Unknown"},
        {&ZelTest::GetXlatedString_ResMemSubsysStatus, -1, "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        char out[128];
        EXPECT_EQ(c.text(c.value, out, sizeof out), out);
        EXPECT_STREQ(out, c.expected);
    }

    char cut[8];
    std::memset(cut, 'x', sizeof cut);
    ZelTest::GetXlatedString_ResMemCartState(1, cut, 6);
    EXPECT_STREQ(cut, "cartr");
    EXPECT_EQ(cut[6], 'x');
}

/// The failure that the call throws, with the code it stored.
struct Failure {
    std::string title;
    std::string description;
    uint32_t code;
};

Failure FailureOf(const std::function<void(ZelTest&)>& call) {
    ZelTest test;
    try {
        call(test);
    } catch (const KelError& error) {
        EXPECT_EQ(error.GetDetail(), "");
        return {error.GetTitle(), error.GetDescription(), test.GetErrorCode()};
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

constexpr char kDriverLines[] =
    "Driver filename = rvkasm2.sys\n"
    "Driver description = Corvane Stravon Omdra Advanced System Management Controller";

TEST(ZelTest, EachFailureStoresItsCodeAndDescribesWhatItRead) {
    const struct {
        const char* name;
        std::function<void(ZelTest&)> call;
        Failure expected;
    } cases[] = {
        {"subsystem status",
         [](ZelTest& t) { t.SendTestFailedMsgForUnexpectedSubsysStatus(7, 8); },
         {"Unexpected memory susbsystem status",
          "Memory subsystem status\n"
          "Expected status = (0x07) online spare, no DIMM faults\n"
          "Received status = (0x08) online spare, DIMM faults present",
          81}},
        {"cartridge state",
         [](ZelTest& t) { t.SendTestFailedMsgForUnexpectedCartState(2, 1, 1); },
         {"Unexpected memory cartridge state",
          "Memory cartridge 1 state\n"
          "Expected state = (0x02) cartridge online\n"
          "Received state = (0x01) cartridge offline",
          82}},
        {"cartridge health",
         [](ZelTest& t) { t.SendTestFailedMsgForUnexpectedCartHealth(10, 7, 3); },
         {"Unexpected memory cartridge health",
          "Memory cartridge 3 health\n"
          "Expected health = (0x0a) cartridge memory RAID\n"
          "Received health = (0x07) cartridge online spare",
          83}},
        {"DIMM status",
         [](ZelTest& t) { t.SendTestFailedMsgForUnexpectedDIMMStatus(2, 9, 1, 1); },
         {"Unexpected memory DIMM status",
          "Memory DIMM 1 (cartridge 1) status\n"
          "Expected status = (0x02) DIMM present and in use\n"
          "Received status = (0x09) DIMM has exceeded prefailure warranty threshold",
          84}},
        // The parentheses show the low byte; the text is the whole value's.
        {"DIMM status past a byte",
         [](ZelTest& t) { t.SendTestFailedMsgForUnexpectedDIMMStatus(0x102, 0x109, 4, 1); },
         {"Unexpected memory DIMM status",
          "Memory DIMM 4 (cartridge 1) status\n"
          "Expected status = (0x02) Unknown\n"
          "Received status = (0x09) Unknown",
          84}},
        {"cartridge record",
         [](ZelTest& t) { t.SendTestFailedMsgForUnableToGetCartStatus(1); },
         {"Driver did not process command",
          std::string("Unable to get ZEL resilient memory cartridge 1 status data\n") + kDriverLines, 75}},
        {"DIMM record",
         [](ZelTest& t) { t.SendTestFailedMsgForUnableToGetDIMMStatus(3, 1); },
         {"Driver did not process command",
          std::string("Unable to get ZEL resilient memory DIMM 3 (cartridge 1) status data\n") + kDriverLines, 75}},
        {"event",
         [](ZelTest& t) { t.SendTestFailedMsgForMissingEKLEvent(3, 16); },
         {"Unable to cause a switchover to the recovery mode",
          std::string("Missing EKL event (class 3, code 16)\n = Online spare memory switchover complete\n") +
              kDriverLines,
          86}},
        {"unknown event",
         [](ZelTest& t) { t.SendTestFailedMsgForMissingEKLEvent(3, 2); },
         {"Unable to cause a switchover to the recovery mode",
          std::string("Missing EKL event (class 3, code 2)\n = Unknown\n") + kDriverLines, 86}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Failure failure = FailureOf(c.call);
        EXPECT_EQ(failure.title, c.expected.title);
        EXPECT_EQ(failure.description, c.expected.description);
        EXPECT_EQ(failure.code, c.expected.code);
    }
}

using ProtectionTests = ProtectionBench;

TEST_F(ProtectionTests, AreInteractiveTestsThatHoldTheirDevice) {
    const struct {
        const char* name;
        const char* caption;
    } cases[] = {
        {memxml::zelmirrorTest, "ZEL Mirrored Mode test"},
        {memxml::zelolsTest, "ZEL Online Spare Mode test"},
        {memxml::zelraidTest, "ZEL RAID Mode test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZelTest& test = TestNamed(c.name);
        EXPECT_TRUE(test.LocksDevice());
        const XmlObject description(test.GetXmlString());
        EXPECT_EQ(description.GetAttributeValue(xmldef::caption, ""), c.caption);
        for (const char* flag : {"interactive", "complete", "singleThread"})
            EXPECT_EQ(description.GetAttributeValue(flag, ""), "1") << flag;
        for (const char* flag : {"requiresMedia", "requiresEquipment", "requiresWindow", "quick", "localOnly",
                                 "destructive", "romTest", "fieldtest"})
            EXPECT_EQ(description.GetAttributeValue(flag, ""), "0") << flag;
    }
}

TEST_F(ProtectionTests, ComeBackFromTheStateFileWithTheirStoredCodes) {
    // A failed run stores its code.
    ResilientFirmware driverless;
    driverless.health = false;
    Play(driverless);
    ASSERT_EQ(Run(memxml::zelraidTest).title, "Health driver not loaded");
    {
        optstream out("state.bin");
        out << static_cast<const Persistent*>(&device);
        out.close();
    }
    iptstream in("state.bin");
    const std::unique_ptr<TotalMemoryDevice> loaded = in.ReadRoot<TotalMemoryDevice>();
    const struct {
        const char* name;
        const std::type_info& type;
        uint32_t code;
    } cases[] = {
        {memxml::zelmirrorTest, typeid(ZelMirrorTest), 0},
        {memxml::zelolsTest, typeid(ZelOlsTest), 0},
        {memxml::zelraidTest, typeid(ZelRaidTest), 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::Test* test = loaded->FindTest(c.name);
        ASSERT_NE(test, nullptr);
        EXPECT_EQ(DynamicType(*test), c.type);
        EXPECT_EQ(test->GetDevice(), loaded.get());
        EXPECT_EQ(test->GetXmlString(), TestNamed(c.name).GetXmlString());
        EXPECT_EQ(dynamic_cast<ZelTest&>(*test).GetErrorCode(), c.code);

        const std::unique_ptr<Persistent> registered(PersistentClassRegistry::Create(test->GetRealClassName()));
        ASSERT_NE(registered, nullptr);
        EXPECT_EQ(DynamicType(*registered), c.type);
    }
}

TEST(ZelTest, StoresItsCodeLastBehindTheTestFields) {
    const WorkingDirectory directory;
    CodeProbe test;
    test.errorCode = 0x01020384;
    {
        optstream out("state.bin");
        out << static_cast<const Persistent&>(test);
        out.close();
    }
    std::ifstream file("state.bin", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<char>(bytes.end() - 4, bytes.end()), (std::vector<char>{'\x84', '\x03', '\x02', '\x01'}));

    ZelTest loaded;
    iptstream in("state.bin");
    in >> static_cast<Persistent&>(loaded);
    EXPECT_EQ(loaded.GetErrorCode(), 0x01020384u);

    const std::unique_ptr<Persistent> registered(PersistentClassRegistry::Create("ZelTest"));
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(DynamicType(*registered), typeid(ZelTest));
}

TEST(ZelTest, CopiesOnlyAnotherProtectionTestOfItsClass) {
    CodeProbe failed;
    failed.errorCode = kUnexpectedDimmStatus;
    const std::unique_ptr<Persistent> copy(failed.CreateCopy());
    EXPECT_EQ(dynamic_cast<ZelTest&>(*copy).GetErrorCode(), kUnexpectedDimmStatus);

    ZelRaidTest raid;
    raid.CopyFromPointer(&failed);  // another class
    raid.CopyFromPointer(nullptr);
    raid.CopyFromPointer(&raid);
    EXPECT_EQ(raid.GetErrorCode(), kNoFailure);
    ZelTest base;
    base.CopyFromPointer(&failed);
    EXPECT_EQ(base.GetErrorCode(), kUnexpectedDimmStatus);
}

}  // namespace
