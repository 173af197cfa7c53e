// The SPD collection of the identification: every DIMM's decoded SPD into the XML, one line per
// DIMM into dimmConfig.log, and the DIMMs on the vendor-exclusion list into
// DimmVendorExcludeParts.log.
#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/hardware.h"
#include "host/parse.h"
#include "host/persist.h"
#include "host/text.h"
#include "memory/dimm_log.h"
#include "memory/dimm_records.h"
#include "memory/memxml.h"
#include "memory/spd/part_number_list.h"
#include "memory/spd_report.h"
#include "memory/total_memory_device.h"

namespace {

constexpr const char* kVendorExcludeFile = "MemoryVendorExcludeParts.xml";
constexpr const char* kSparePartsFile = "MemorySpareParts.xml";
constexpr const char* kDimmConfigLog = "dimmConfig.log";
constexpr const char* kExcludedDimmLog = "DimmVendorExcludeParts.log";

// Without the resilient-memory driver's counts the collection walks the system board (card -1,
// as boards are card + 1) and every card up to 31.
constexpr int kSystemBoardCard = -1;
constexpr int kDefaultCards = 32;

/// Where a DIMM's log lines say it sits: its board, then its name or its ordinal on the board.
std::string LogPrefix(int card, int ordinal, const MemDevice& device, bool countsFromDriver) {
    const int board = card + 1;
    std::string prefix;
    if (countsFromDriver) {
        prefix = strprintf("Proc %d,", board);
    } else if (board < 1) {
        prefix = "SystemBoard,";
    } else {
        prefix = strprintf("Card %d,", board);
    }
    const std::string name = StringParseUtility::Trim(device.dimmName, 0);
    if (!name.empty() && (card == kSystemBoardCard || countsFromDriver)) return prefix + name + ",";
    return prefix + strprintf("DIMM %d,", ordinal);
}

/// The lowest and highest board that holds a record: beyond them the walk finds nothing, however
/// many cards the driver counts.
struct BoardRange {
    int first = INT_MAX;
    int last = INT_MIN;
};

BoardRange OccupiedBoards(TotalMemoryDevice& device, std::span<MemDevice* const> records) {
    BoardRange range;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i] == nullptr) continue;
        const int board = device.GetSlotOfDimm(static_cast<int>(i));
        range.first = std::min(range.first, board);
        range.last = std::max(range.last, board);
    }
    return range;
}

/// One collection: the logs it writes and the exclusion list it applies.
class SpdCollection {
public:
    SpdCollection(TotalMemoryDevice& device, XmlObject& xml, const PartNumberList& spareParts)
        : mDevice(device), mXml(xml), mSpareParts(spareParts) {
        mExclusionList = device.GetVendorExcludeList();
        mExclusion = mExclusionList.GetTag() == memxml::excludeDimmVendor;
        if (mExclusion) {
            dbgprintf("quenl line %d, Found MemoryVendorExcludeParts.xml\n", __LINE__);
        } else {
            dbgprintf("quenl line %d, MemoryVendorExcludeParts.xml is not present\n", __LINE__);
        }
    }

    void OpenConfigLog() { mConfigLog.emplace(kDimmConfigLog, DimmLog::Sharing::exclusive); }

    /// Reads the DIMM's SPD and, when it is valid, reports it and logs it under the prefix.
    void Collect(int card, MemDevice& memDevice, const std::string& prefix) {
        _RESMEM_DIMM_CONFIG record{};
        if (!mDevice.GetDimmSPDInfo(card, memDevice.moduleNumber, &record, &memDevice)) return;
        dbgprintf("quenl line %d, spdConfig->ulPresent= %u, ulValidSPD=%u\n", __LINE__, record.ulPresent,
                  record.ulValidSPD);
        if (record.ulPresent != 1 || record.ulValidSPD == 0) return;

        dbgprintf("quenl line %d, spdConfig->ulCartID= %u\n", __LINE__, record.ulCartID);
        PartNumberList list = mSpareParts;
        const std::unique_ptr<SpdInfo> info =
            ReportSpd(mXml, static_cast<int>(record.ulCartID), static_cast<int>(record.ulDimmId), record.spd, list);
        if (mExclusion) LogIfExcluded(prefix, *info);
        if (mConfigLog) mConfigLog->Write(prefix + info->GetDimmConfig() + "\r\n");
    }

private:
    void LogIfExcluded(const std::string& prefix, SpdInfo& info) {
        const std::string excluded = info.GetExcludeVendorPartInfo(mExclusionList);
        if (excluded.empty()) return;
        if (!mExcludedLog) {
            // Only a collection that finds an excluded DIMM replaces an older log.
            dbgprintf("quenl line %d, Creating DimmVendorExcludeParts.log\n", __LINE__);
            mExcludedLog.emplace(kExcludedDimmLog, DimmLog::Sharing::unlocked);
        }
        mExcludedLog->Write(prefix + excluded + "\r\n");
    }

    TotalMemoryDevice& mDevice;
    XmlObject& mXml;
    PartNumberList mSpareParts;
    XmlObject mExclusionList;
    bool mExclusion = false;
    std::optional<DimmLog> mConfigLog;
    std::optional<DimmLog> mExcludedLog;
};

}  // namespace

void TotalMemoryDevice::GetSPDInfo(XmlObject& xml, const PartNumberList& spareParts) {
    SpdCollection collection(*this, xml, spareParts);

    int cards = kDefaultCards;
    int dimms = GetDeviceCount();
    int start = kSystemBoardCard;
    const bool countsFromDriver = dvmIsHealthAvailable() && GetCardAndDimmCnt(cards, dimms, start);
    if (dimms == 0) {
        cards = kDefaultCards;
        dimms = GetDeviceCount();
    }
    if (cards == start) ++cards;
    dbgprintf("quenl line %d, Indexing: Start Index %x, Max Cards %x, Max Dimms %x   \n", __LINE__,
              static_cast<unsigned int>(start), static_cast<unsigned int>(cards), static_cast<unsigned int>(dimms));
    dbgprintf("quenl line %d, GetDeviceCount() is %d   \n", __LINE__, GetDeviceCount());

    collection.OpenConfigLog();
    const std::span<MemDevice* const> all = DimmRecords();
    const std::span<MemDevice* const> records =
        all.first(std::min<std::size_t>(std::max(GetDeviceCount(), 0), all.size()));
    const BoardRange occupied = OccupiedBoards(*this, records);
    // Cards count from the system board's -1; the range keeps card + 1 within an int.
    const long long first = std::max<long long>(start, occupied.first - 1LL);
    const long long end = std::min<long long>(cards, occupied.last);
    for (long long card = first; card < end; ++card) {
        const int board = static_cast<int>(card + 1);
        int ordinal = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i] == nullptr || GetSlotOfDimm(static_cast<int>(i)) != board) continue;
            ++ordinal;  // every device of the board counts, whatever becomes of its SPD
            const std::string prefix = LogPrefix(board - 1, ordinal, *records[i], countsFromDriver);
            collection.Collect(board - 1, *records[i], prefix);
        }
    }
}

XmlObject TotalMemoryDevice::GetVendorExcludeList() {
    XmlObject list;
    if (FileExists(kVendorExcludeFile)) list.LoadFromFile(kVendorExcludeFile, false, false, -1);
    return list;
}

XmlObject TotalMemoryDevice::GetSparePartList() {
    XmlObject list;
    list.LoadFromFile(kSparePartsFile, false, false, -1);
    return list;
}
