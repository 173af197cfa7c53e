// The result run: what the firmware's memory self test left in its variables after the reboot,
// the first error record, which names the failing DIMM, and that DIMM's own SPD error log.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "host/errors.h"
#include "host/hardware.h"
#include "host/little_endian.h"
#include "host/text.h"
#include "memory/dimm/mem_bist_firmware.h"
#include "memory/dimm/mem_bist_test.h"
#include "memory/dimm_records.h"
#include "memory/memory_utilities.h"
#include "memory/module_names.h"
#include "memory/spd/spd_layout.h"

namespace {

using membist::ErrorRecord;
using enum membist::ValidBit;

// The status byte's bits: the error was found by the self test; an error was logged.
constexpr uint8_t kFoundBySelfTest = 0x08, kErrorLogged = 0x01;

/// Where the SPD error log counts one kind of error, and what its status then says.
struct SpdErrorCount {
    uint8_t count;
    uint8_t status;
    uint8_t statusBits;
};
// The firmware keeps the log where FB-DIMM and DDR3 modules have it, whatever the module.
constexpr SpdErrorCount kCorrectableCount{spd::kFullyBufferedLog.singleBitCount, spd::kFullyBufferedLog.singleBitStatus,
                                          kFoundBySelfTest};
constexpr SpdErrorCount kUncorrectableCount{spd::kFullyBufferedLog.multiBitCount, spd::kFullyBufferedLog.multiBitStatus,
                                            kFoundBySelfTest | kErrorLogged};
constexpr uint8_t kFullCount = 0xFF;

// The record names the DIMM whose log counts the error only when all of these are valid.
constexpr uint16_t kLogLocation = kDimmValid | kBoardValid | kLocationDetailValid | kErrorTypeValid;

// A byte that cannot be read is left as it is: nothing written over an unknown value is right.
template <class Change>
void UpdateSpdByte(const ErrorRecord& record, uint8_t offset, Change change) {
    const std::optional<uint8_t> value = ReadSpdByte(record.board, record.dimm, offset);
    if (!value) return;
    _SPDTLQVALUE request{change(*value), offset, record.dimm, record.board};
    dvmPutSPDValue(&request);
}

void CountInSpdErrorLog(const ErrorRecord& record) {
    const SpdErrorCount& log = record.errorType == membist::kCorrectable ? kCorrectableCount : kUncorrectableCount;
    // A full count stays full rather than wrap to a count of no errors.
    UpdateSpdByte(record, log.count,
                  [](uint8_t count) { return count == kFullCount ? count : static_cast<uint8_t>(count + 1); });
    UpdateSpdByte(record, log.status, [&](uint8_t status) { return static_cast<uint8_t>(status | log.statusBits); });
}

using Detail = std::optional<std::string>;

Detail ErrorTypeText(const ErrorRecord& record) {
    if (record.errorType == membist::kCorrectable) return Translate("Correctable");
    if (record.errorType == membist::kUncorrectable) return Translate("Uncorrectable");
    return std::nullopt;
}

// A record that fails several tests names the first of the table.
Detail TestName(const ErrorRecord& record) {
    for (const membist::FirmwareTest& test : membist::kFirmwareTests)
        if ((test.mask & record.test) != 0) return test.name;
    return std::nullopt;
}

/// One item of the error's description; the label is translated.
struct DetailItem {
    uint16_t validBit;  // 0: the field is always set
    const char* label;
    Detail (*value)(const ErrorRecord&);
};

constexpr uint16_t kAlways = 0;

// The firmware numbers the failing module's board and DIMM as the SPD's ROM calls do; where the
// naming rules give those numbers to several modules, the text says how many the record may be.
Detail BoardText(const ErrorRecord& record) {
    const std::string board = strprintf("%X", unsigned{record.board});
    if ((record.validBits & kDimmValid) == 0) return board;
    return NumberedModuleText(board, record.board, record.dimm, DimmRecords());
}

std::string Quad(uint64_t value) {
    return strprintf("0x%016llX", static_cast<unsigned long long>(value));
}

// The record's fields are packed: each is copied out before it is formatted.
const DetailItem kDetailItems[] = {
    {kAlways, "Seed", [](const ErrorRecord& r) -> Detail { return strprintf("0x%08X", uint32_t{r.seed}); }},
    {kDimmValid, "DIMM", [](const ErrorRecord& r) -> Detail { return strprintf("%d", r.dimm); }},
    {kBoardValid, "Board", &BoardText},
    {kErrorTypeValid, "Error Type", &ErrorTypeText},
    {kDqValid, "DQ", [](const ErrorRecord& r) -> Detail { return strprintf("%X", unsigned{r.dq}); }},
    {kAddressValid, "Address", [](const ErrorRecord& r) -> Detail { return Quad(r.address); }},
    {kFailDataValid, "Fail Data", [](const ErrorRecord& r) -> Detail { return Quad(r.failData); }},
    {kAlways, "Test", &TestName},
    {kPatternValid, "Pattern", [](const ErrorRecord& r) -> Detail { return strprintf("0x%04X", unsigned{r.pattern}); }},
    {kLoopCountValid, "Loop Count", [](const ErrorRecord& r) -> Detail { return strprintf("%d", r.loopCount); }},
};

// Each item ends with ", ", the last one too.
std::string Describe(const ErrorRecord& record) {
    std::string description;
    for (const DetailItem& item : kDetailItems) {
        if (item.validBit != kAlways && (record.validBits & item.validBit) == 0) continue;
        if (const Detail value = item.value(record))
            description += strprintf("%s:%s, ", Translate(item.label).c_str(), value->c_str());
    }
    return description;
}

void TraceResults(const membist::VariableBytes& results) {
    constexpr std::size_t kTracedBytes = 50, kBytesPerLine = 4;
    for (std::size_t line = 0; line < kTracedBytes; line += kBytesPerLine) {
        std::string bytes;
        for (std::size_t i = line; i < std::min(line + kBytesPerLine, kTracedBytes); ++i)
            bytes += strprintf(" %02X", static_cast<unsigned>(results[i]));
        dbgprintf("quenl line %d,%s\n", __LINE__, bytes.c_str());
    }
    dbgprintf("quenl line %d, Error Count: %d\n", __LINE__, results[0]);
}

// The variable's first two bytes, least significant first.
uint16_t VariableWord(const char* name) {
    return static_cast<uint16_t>(LoadLittleEndian(membist::ReadVariable(name), 0, sizeof(uint16_t)));
}

}  // namespace

bool MemBistTest::GetResultsFromRom() {
    // The arming run selects the Sequential test: a firmware that kept no selection was asked for
    // it all the same, and one that completed nothing tested nothing.
    const uint16_t kept = VariableWord(membist::kSelectedTests);
    const uint16_t selected = kept != 0 ? kept : membist::kSequential.mask;
    const uint16_t completed = VariableWord(membist::kCompletedTests);
    // Unsigned: a firmware that found 128 errors or more found errors.
    const uint8_t records = membist::ReadVariable(membist::kResults)[0];
    // A memory error is the graver news, also when some tests did not run.
    if (records > 0) ProcessErrors();
    // A firmware may run more than was selected; only a selected test that did not complete counts.
    if ((selected & ~static_cast<unsigned>(completed)) != 0) ProcessIncompleteTestsError(selected, completed);
    dbgprintf("quenl line %d, No memory errors found!\n", __LINE__);
    // Results left behind would pass the next run without the firmware having tested anything.
    if (!ClearEVs())
        throw KelError("MEMBIST results not cleared",
                       Translate("The firmware kept the results of its memory self test."), "");
    return true;
}

void MemBistTest::ProcessIncompleteTestsError(unsigned short selected, unsigned short completed) {
    const unsigned notRun = selected & ~static_cast<unsigned>(completed);
    std::string description = Translate("Tests that did not execute: ");
    const char* separator = "";
    for (const membist::FirmwareTest& test : membist::kFirmwareTests) {
        if ((test.mask & notRun) == 0) continue;
        description += separator;
        description += test.name;
        separator = ", ";
    }
    description += "\n";
    ClearEVs();
    errorCode = kTestsNotRun;
    throw KelError("Selected MEMBIST tests did not execute", description, "");
}

void MemBistTest::ProcessErrors() {
    dbgprintf("quenl line %d, Processing errors...\n", __LINE__);
    const membist::VariableBytes results = membist::ReadVariable(membist::kResults);
    TraceResults(results);
    if (results[0] == 0) return;
    errorCode = kMemoryError;

    // Of several records, the first is reported.
    ErrorRecord record;
    std::memcpy(&record, results.data() + membist::kFirstRecord, sizeof record);
    const std::string description = Describe(record);
    if (dvmIsHealthAvailable() && (record.validBits & kLogLocation) == kLogLocation) CountInSpdErrorLog(record);
    ClearEVs();
    throw KelError("MEMBIST Error", description, strprintf("%u", membistSeed.GetValue()));
}

unsigned short MemBistTest::RomTestsFinished() {
    const membist::VariableBytes completed = membist::ReadVariable(membist::kCompletedTests);
    runMeNow = completed[0] != 0;
    return static_cast<uint16_t>(LoadLittleEndian(completed, 0, sizeof(uint16_t)));
}
