// What the component and the system firmware's memory self test say to each other across the
// reboot: firmware environment variables, whose multi-byte values are little-endian, the
// firmware's tests and the error record that it leaves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace membist {

// Written by the arming run.
constexpr char kDiagnostics[] = "VZTDIAG";   // arms the self test for the next boot
constexpr char kMethod[] = "VZTMET";         // the count, and whether it counts time or loops
constexpr char kSelectedTests[] = "VZTMTC";  // the mask of the firmware tests to run
constexpr char kTestData[] = "VZTMTD";       // the firmware's own settings, written as fixed bytes
constexpr char kSeed[] = "VZTMTS";           // the seed of the firmware's random numbers, 32 bits
constexpr char kTestArea[] = "VZTMTA";       // the firmware's own, written by every arming, never emptied
// Written by the firmware.
constexpr char kCompletedTests[] = "VZTMTF";  // the mask of the tests that ran to their end
constexpr char kResults[] = "VZTMTR";         // the number of error records, then the records

/// The variables that hold an armed self test or its results, in the order in which they are
/// read and emptied.
constexpr const char* kSelfTestSet[] = {kCompletedTests, kDiagnostics, kMethod, kSelectedTests,
                                        kTestData,       kSeed,        kResults};

constexpr uint8_t kRunSelfTest = 0x01;  // the diagnostics variable while armed

// The method byte: the count in the low seven bits, in units of ten minutes when time based.
constexpr uint8_t kCountMask = 0x7F;
constexpr uint8_t kTimeBased = 0x80;
constexpr int kMinutesPerTimeUnit = 10;

/// One test of the firmware's, one bit of each test mask.
struct FirmwareTest {
    uint16_t mask;
    const char* name;  // shown as it stands
};
constexpr FirmwareTest kSequential{0x0001, "Sequential"};
constexpr FirmwareTest kFirmwareTests[] = {
    kSequential, {0x0002, "Init"}, {0x0004, "Scan"}, {0x0008, "Data Retention"}, {0x0010, "MATS"}, {0x0020, "March C"},
};

/// What a variable is read into: its first bytes, zeros beyond what it holds.
constexpr std::size_t kVariableSize = 256;
using VariableBytes = std::array<uint8_t, kVariableSize>;

/// The variable's bytes; all zeros when the firmware does not have it.
VariableBytes ReadVariable(const char* name);
/// Sets the variable to the bytes, emptying it when there are none; false when the firmware
/// did not take them.
bool WriteVariable(const char* name, std::span<const uint8_t> bytes);

#pragma pack(push, 1)
/// An error record of the results variable, as the firmware lays it out. A field is set only
/// when its valid bit is; the test mask and the seed always are.
struct ErrorRecord {
    uint16_t validBits;
    uint8_t dimm;
    uint8_t board;
    uint8_t locationDetail;  // the firmware's own; it only has to be valid for the SPD update
    uint8_t errorType;
    uint8_t dq;  // the failing data line
    uint64_t address;
    uint64_t failData;
    uint16_t test;
    uint16_t pattern;
    uint16_t reserved;
    uint32_t seed;
    uint8_t loopCount;
};
#pragma pack(pop)
static_assert(sizeof(ErrorRecord) == 34);

/// The results variable: the record count in byte 0, unsigned, then the records.
constexpr std::size_t kFirstRecord = 1;

enum ValidBit : uint16_t {
    kDimmValid = 0x0001,
    kBoardValid = 0x0002,
    kLocationDetailValid = 0x0004,
    kErrorTypeValid = 0x0008,
    kDqValid = 0x0010,
    kAddressValid = 0x0020,
    kFailDataValid = 0x0040,
    kPatternValid = 0x0100,
    kLoopCountValid = 0x0800,
};

enum ErrorType : uint8_t { kCorrectable = 0, kUncorrectable = 1 };

}  // namespace membist
