#include "memory/dimm/spd_error_count_test.h"

#include <algorithm>
#include <iterator>

#include "framework/test_component.h"
#include "host/errors.h"
#include "host/text.h"
#include "host/timing.h"
#include "memory/dimm/dimm_walk.h"
#include "memory/dimm_records.h"
#include "memory/memory_test_component.h"
#include "memory/memxml.h"
#include "memory/module_names.h"
#include "memory/total_memory_device.h"

namespace {

// Boards 0 (the system board) to 32, which the host counts as cards -1 to 31.
constexpr long long kFirstBoard = 0, kEndBoard = 33;
// Each of the first DIMMs advances the progress by 2 %; the rest leave it where it stands.
constexpr unsigned int kProgressPerDimm = 2, kDimmsWithProgress = 49;
// The SPD's pauses after a write and after a read, in milliseconds.
constexpr short kAfterWriteMs = 30, kAfterReadMs = 20;

using spd::kDdr2Log;
using spd::kFullyBufferedLog;
// The bytes of either layout that hold a status, and those of the correctable group.
constexpr uint8_t kStatusBytes[] = {kDdr2Log.singleBitStatus, kDdr2Log.multiBitStatus,
                                    kFullyBufferedLog.singleBitStatus, kFullyBufferedLog.multiBitStatus};
constexpr uint8_t kSingleBitBytes[] = {kDdr2Log.singleBitStatus, kDdr2Log.singleBitCount,
                                       kFullyBufferedLog.singleBitStatus, kFullyBufferedLog.singleBitCount};

template <size_t N>
bool IsOneOf(const uint8_t (&bytes)[N], uint8_t offset) {
    return std::find(std::begin(bytes), std::end(bytes), offset) != std::end(bytes);
}

}  // namespace

SpdErrorCountTest::SpdErrorCountTest() = default;

SpdErrorCountTest::SpdErrorCountTest(TotalMemoryDevice* device) : CodedTest(memxml::setdimmspdinfoTest, device) {
    caption = Translate("DIMM SPD Errors test");
    description = Translate(
        "This test verifies or resets the Single bit and Multi bit error count and status on all DIMMS installed.");
    singleThread = true;
    fieldtest = true;
}

void SpdErrorCountTest::SetParameters() {
    SetRetries(0);
    SetDimmSpdSBE.Set(memxml::setDimmSpdSBE, Translate("Single Bit Errors"),
                      Translate("Selecting this parameter will cause the Single bit errors count and status to be "
                                "cleared."),
                      false);
    AddParameter(&SetDimmSpdSBE);
    SetDimmSpdMBE.Set(memxml::setDimmSpdMBE, Translate("Multi Bit Errors"),
                      Translate("Selecting this parameter will cause the Multi bit errors count and status to be "
                                "cleared."),
                      false);
    AddParameter(&SetDimmSpdMBE);
    VerifyDimmSpdValue.Set(memxml::verifyDimmSpdValue, Translate("Verify no errors Only"),
                           Translate("Select this parameter to only verify there are no Single bit or Multi bit "
                                     "errors present."),
                           true);
    AddParameter(&VerifyDimmSpdValue);
}

bool SpdErrorCountTest::DoRun(const XmlObject&) {
    SetRetries(0);
    mpMemoryDevice = dynamic_cast<TotalMemoryDevice*>(GetDevice());
    mpMemTestComp = dynamic_cast<MemoryTestComponent*>(pTestComponent);
    bool passed = false;
    if (mpMemoryDevice != nullptr && mpMemTestComp != nullptr) {
        passed = ProcessErrors();
    } else {
        dbgprintf("quenl line %d, mpMemoryDevice or mpMemTestComp invalid\n", __LINE__);
    }
    SetProgress(100, 100);
    return passed;
}

bool SpdErrorCountTest::ProcessErrors() {
    std::string detail;
    mMismatched = mAnyUnwritten = mAnyUnread = false;
    verifyOnly = VerifyDimmSpdValue.GetValue();
    // Verifying covers both groups, whatever the operator picked to clear.
    const bool singleBit = verifyOnly || SetDimmSpdSBE.GetValue();
    const bool multiBit = verifyOnly || SetDimmSpdMBE.GetValue();
    value = 0;

    bool failed = false;
    unsigned int visited = 0, judged = 0;
    ForEachDimm(*mpMemoryDevice, *mpMemTestComp, kFirstBoard, kEndBoard, [&](int onBoard, MemDevice& record) {
        if (++visited <= kDimmsWithProgress) SetProgress(kProgressPerDimm * visited, 100);
        board = static_cast<uint8_t>(onBoard);
        dimm = static_cast<uint8_t>(record.moduleNumber);
        mModule = &record;
        _RESMEM_DIMM_CONFIG configuration{};
        // A socket whose SPD cannot be read may be empty: it is not judged. One that the firmware
        // gives a size holds a module, and the output says that it was not judged, as it says of
        // each module that it judged that its SPD was read.
        if (!mpMemoryDevice->GetDimmSPDInfo(onBoard - 1, dimm, &configuration, &record) ||
            configuration.ulValidSPD == 0) {
            if (record.sizeK != 0) output << ModuleText() << Translate("SPD not read") << "\n";
            return;
        }
        ++judged;
        output << ModuleText() << Translate("SPD read") << "\n";
        if (!ProcessDimm(configuration, singleBit, multiBit, detail)) failed = true;
    });
    if (failed) throw KelError(ErrorTitle(), detail, "");
    // The counts are kept in the modules' SPD: where none could be read, nothing was verified.
    if (judged == 0) throw KelError(Translate("No DIMM SPD could be read"), "", "");
    return true;
}

std::string SpdErrorCountTest::ErrorTitle() const {
    if (mMismatched) return Translate("Error comparing SPD byte data.") + GetReporting().mismatchSuffix;
    std::string title;
    if (mAnyUnwritten) title = Translate("Error writing SPD byte.");
    if (mAnyUnread) title += (title.empty() ? "" : "; ") + Translate("Error reading SPD byte to confirm data.");
    return title;
}

bool SpdErrorCountTest::ProcessDimm(const _RESMEM_DIMM_CONFIG& record, bool singleBit, bool multiBit,
                                    std::string& detail) {
    const spd::ErrorLogLayout& layout = LogLayout(record);
    const struct {
        uint8_t offset;
        bool handled;
    } bytes[] = {{layout.singleBitStatus, singleBit},
                 {layout.singleBitCount, singleBit},
                 {layout.multiBitStatus, multiBit},
                 {layout.multiBitCount, multiBit}};
    mUnwritten.clear();
    mUnread.clear();
    bool passed = true;
    for (const auto& byte : bytes) {
        if (!byte.handled) continue;
        offset = byte.offset;
        passed = SetSPDErrorCountAndStatus(detail) && passed;
    }
    AddOutOfReach(detail, mUnwritten, "not written");
    AddOutOfReach(detail, mUnread, "not read");
    return passed;
}

bool SpdErrorCountTest::SetSPDErrorCountAndStatus(std::string& detail) {
    const uint8_t expected = verifyOnly ? 0 : value;
    const auto trace = [&](int line, const char* what) {
        dbgprintf("quenl line %d, %s Board=%02X, DIMM=%02X, Offset=%02X, Value=%02X\n", line, what,
                  static_cast<unsigned int>(board), static_cast<unsigned int>(dimm), static_cast<unsigned int>(offset),
                  static_cast<unsigned int>(expected));
    };
    if (verifyOnly) {
        trace(__LINE__, "Verify No Errors Only");
    } else {
        trace(__LINE__, "Try to Set SPD byte");
        const bool written = WriteLogByte();
        SleepMS(kAfterWriteMs);
        // The DIMM has just shown valid SPD: a byte that it does not take is a fault in it.
        if (!written) {
            dbgprintf("quenl line %d, Unable to Write SPD byte. Dimm may not be installed...\n\n", __LINE__);
            mUnwritten.push_back(offset);
            mAnyUnwritten = true;
            return false;
        }
    }

    // A byte that cannot be read was not judged: it fails, and claims no logged error.
    const std::optional<uint8_t> read = ReadLogByte();
    SleepMS(kAfterReadMs);
    if (!read) {
        dbgprintf("quenl line %d, Unable to Read SPD byte Board...\n", __LINE__);
        mUnread.push_back(offset);
        mAnyUnread = true;
        return false;
    }
    const uint8_t compared = IsOneOf(kStatusBytes, offset) ? *read & GetReporting().statusMask : *read;
    dbgprintf("quenl line %d, Read back Byte Board=%02X, DIMM=%02X, Offset=%02X, Expected Val=%02x, Actual Val=%02X\n",
              __LINE__, static_cast<unsigned int>(board), static_cast<unsigned int>(dimm),
              static_cast<unsigned int>(offset), static_cast<unsigned int>(expected), static_cast<unsigned int>(*read));
    if (compared == expected) return true;
    TraceMiscompare(compared);
    mMismatched = true;
    AddMismatch(detail, compared);
    return false;
}

void SpdErrorCountTest::TraceMiscompare(uint8_t) const {
    dbgprintf("quenl line %d, Error - Miscompare on Read Operation!\n", __LINE__);
}

std::string SpdErrorCountTest::ModuleText() const {
    const std::string numbers =
        Translate("Card") + "=" + strprintf("%02d, ", board) + Translate("DIMM") + "=" + strprintf("%02d", dimm);
    return (mModule != nullptr ? NumberedModuleText(numbers, *mModule, DimmRecords()) : numbers) + ", ";
}

void SpdErrorCountTest::AddMismatch(std::string& detail, int shown) const {
    const Reporting& reporting = GetReporting();
    if (reporting.namesErrorType) {
        const char* errorType = IsOneOf(kSingleBitBytes, offset) ? "Correctable error threshold exceeded"
                                                                 : "An Uncorrectable error occurred";
        detail += Translate("Error Type") + "=" + Translate(errorType);
    }
    detail += ". " + ModuleText() + Translate("offset") + "=" + strprintf("%02X, ", static_cast<unsigned int>(offset)) +
              Translate("actual") + "=" + strprintf("%02d", shown) + reporting.shownSuffix;
}

// ". Card=01, DIMM=02, offset=B1 B4 B2 B5, not read": the module once, with every byte of it.
void SpdErrorCountTest::AddOutOfReach(std::string& detail, const std::vector<uint8_t>& offsets,
                                      const char* what) const {
    if (offsets.empty()) return;
    std::string listed;
    for (const uint8_t each : offsets)
        listed += strprintf("%s%02X", listed.empty() ? "" : " ", static_cast<unsigned int>(each));
    detail += ". " + ModuleText() + Translate("offset") + "=" + listed + ", " + Translate(what);
}
