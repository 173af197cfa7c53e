#include "memory/spd/part_number_list.h"

#include <optional>

#include "host/errors.h"
#include "host/parse.h"
#include "host/persist.h"
#include "memory/memxml.h"
#include "memory/spd/spd_layout.h"

namespace {

constexpr const char* kPlainFile = "MemorySpareParts.xml";
constexpr const char* kEncodedFile = "MemorySpareParts.dat";

// Once a DDR3 module has met a check of its memory type, the bytes from 8 on no longer count,
// and the organisation bytes 3 to 7 compare only the bits that DDR3 defines.
constexpr int kFirstMaskedOffset = 3;
constexpr uint8_t kDdr3Masks[] = {0x0F, 0x0F, 0x3F, 0x07, 0x3F};
constexpr int kLastMaskedOffset = kFirstMaskedOffset + static_cast<int>(sizeof kDdr3Masks) - 1;
constexpr int kFirstIgnoredOffset = kLastMaskedOffset + 1;

struct CheckByte {
    long offset;
    long value;
};

std::optional<long> ParseNumber(const std::string& text, int base) {
    if (text.empty()) return std::nullopt;
    try {
        return StringParseUtility::ParseLong(text, base);
    } catch (const KelError&) {
        return std::nullopt;
    }
}

/// The check's offset (decimal) and value (hexadecimal). A check without both, or with a
/// negative number, says nothing that could be compared.
std::optional<CheckByte> ReadCheckByte(const XmlObject& check) {
    const std::optional<long> offset = ParseNumber(check.GetAttributeValue("offset", ""), 10);
    const std::optional<long> value = ParseNumber(check.GetAttributeValue("value", ""), 16);
    if (!offset || !value || *offset < 0 || *value < 0) return std::nullopt;
    return CheckByte{*offset, *value};
}

}  // namespace

bool PartNumberList::Load() {
    Document& shared = *mDocument;
    if (!shared.read) {
        XmlObject file = LoadMemorySparePartsFile();
        shared.read = true;
        if (file.GetTag() == memxml::SparePartDimmDeviceList) shared.deviceList = std::move(file);
    }
    return shared.deviceList.GetTag() == memxml::SparePartDimmDeviceList;
}

XmlObject PartNumberList::LoadMemorySparePartsFile() {
    XmlObject document;
    if (FileExists(kPlainFile)) {
        document.LoadFromFile(kPlainFile, false, false, -1);
    } else if (FileExists(kEncodedFile)) {
        document.LoadFromFile(kEncodedFile, true, false, -1);
    }
    return document;
}

bool PartNumberList::FindPartNumber(const unsigned char* spd) {
    mPartFound = false;
    if (spd == nullptr) return false;
    bool ddr3Matching = false;  // once on, it holds for the later entries too
    const XmlObject& list = mDocument->deviceList;
    for (auto entry = list.BeginObjects(); entry != list.EndObjects() && !mPartFound; ++entry) {
        if (entry->GetTag() != memxml::spd) continue;
        mPartFound = EntryMatches(*entry, spd, ddr3Matching);
        if (mPartFound) TakeTexts(*entry);
    }
    return mPartFound;
}

// An entry matches when it compared at least one check and every compared check held.
bool PartNumberList::EntryMatches(const XmlObject& entry, const unsigned char* spd, bool& ddr3Matching) const {
    bool compared = false;
    for (const XmlObject* element : entry.FindObjects(memxml::checkByte)) {
        const std::optional<CheckByte> check = ReadCheckByte(*element);
        if (!check) return false;
        if (check->offset == spd::kMemoryType && spd[spd::kMemoryType] == spd::ddr3) {
            ddr3Matching = true;  // and the memory type itself goes uncompared
            continue;
        }
        if (ddr3Matching && check->offset >= kFirstIgnoredOffset && check->offset < spd::kImageSize) continue;
        if (check->offset >= spd::kImageSize) return false;

        // A masked check compares the value's masked bits alone; any other compares it whole, so
        // that a value beyond a byte never matches.
        if (ddr3Matching && check->offset >= kFirstMaskedOffset && check->offset <= kLastMaskedOffset) {
            const uint8_t mask = kDdr3Masks[check->offset - kFirstMaskedOffset];
            if ((spd[check->offset] & mask) != (check->value & mask)) return false;
        } else if (spd[check->offset] != check->value) {
            return false;
        }
        compared = true;
    }
    return compared;
}

void PartNumberList::TakeTexts(const XmlObject& entry) {
    const struct {
        const char* tag;
        std::string& field;
    } texts[] = {{"description", mDimmDescription},
                 {"SparePartNumber", mSparePartNumber},
                 {"AssemblyPartNumber0", mAssemblyPartNumber0},
                 {"AssemblyPartNumber1", mAssemblyPartNumber1}};
    for (const auto& text : texts) {
        if (const XmlObject* element = entry.FindFirstMatch(text.tag, "")) text.field = element->GetContent();
    }
}
