// The DIMM inventory of the identification: the memory devices of the system board and of each
// memory card, the cards' states, and the installed memory cards.
#include <span>
#include <string>

#include "host/hardware.h"
#include "host/text.h"
#include "memory/dimm_records.h"
#include "memory/memory_utilities.h"
#include "memory/memxml.h"
#include "memory/protection/resilient_memory_records.h"
#include "memory/total_memory_device.h"

namespace {

// The system board's memory, in kilobytes, up to which the board counts as small.
constexpr uint64_t kSmallBoardMemoryK = 4093;
// mCardOnline has an entry for cards 1 to 32; the inventory reports cards 1 to 31.
constexpr std::size_t kCardEntries = 32;
constexpr int kLastReportedCard = 31;
constexpr int kLastInstallableBoard = 4;

// The statuses of the driver's card record and their texts: the cartridge states, and one more.
constexpr uint32_t kCardNotAvailable = 99;
constexpr struct {
    uint32_t status;
    const char* text;
} kCardStates[] = {{resmem::kCartridgeEmpty, "Empty"},
                   {resmem::kCartridgeOffline, "Offline"},
                   {resmem::kCartridgeOnline, "Online"},
                   {kCardNotAvailable, "Not Available"}};

/// The size and the speed that every populated DIMM shares, or "Mismatch" once two differ.
class DimmSummaries {
public:
    void Add(const MemDevice& device) {
        if (!mSizeMismatch) {
            if (mReferenceSize == 0) {
                mReferenceSize = device.sizeK;
                mSizes = device.sizeText;
            } else if (device.sizeK != mReferenceSize) {
                mSizes = Translate("Mismatch");
                mSizeMismatch = true;
            }
        }
        if (!mSpeedMismatch) {
            // A speed that reads as 0 does not fix the reference: the next DIMM's text replaces it.
            uint64_t speed = 0;
            ParseParmValue(device.speedText.c_str(), ptQword, &speed);
            if (mReferenceSpeed == 0) {
                mSpeeds = device.speedText;
                mReferenceSpeed = speed;
            } else if (device.speedText != mSpeeds) {
                mSpeeds = Translate("Mismatch");
                mSpeedMismatch = true;
            }
        }
    }

    const std::string& Sizes() const { return mSizes; }
    const std::string& Speeds() const { return mSpeeds; }

private:
    std::string mSizes;
    uint64_t mReferenceSize = 0;
    bool mSizeMismatch = false;
    std::string mSpeeds;
    uint64_t mReferenceSpeed = 0;
    bool mSpeedMismatch = false;
};

XmlObject BoardStructure(const std::string& name, const std::string& caption) {
    XmlObject board;
    board.SetTag(xmldef::structure);
    board.SetAttribute(xmldef::name, name);
    board.SetAttribute(xmldef::caption, caption);
    return board;
}

std::string DimmCaption(const MemDevice& device) {
    return strprintf("%s %s", Translate("DIMM").c_str(), device.moduleName.c_str());
}

/// The system board's devices; returns the memory they hold, in kilobytes.
uint64_t AddSystemBoard(XmlObject& xml, std::span<MemDevice* const> records, bool ddr2Fbd, DimmSummaries& summaries) {
    XmlObject board = BoardStructure(memxml::systemBoard, strprintf("%s 0", Translate("Board").c_str()));
    uint64_t totalK = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MemDevice* device = records[i];
        if (device == nullptr || device->bankNumber != 0) continue;
        const std::string name = strprintf("%s0_%zu", xmldef::memDevice, i);
        if (device->sizeK == 0) {
            board.AddProperty(name, DimmCaption(*device), device->sizeText, xafNone);
        } else {
            // Firmware that calls an FB-DIMM plain DDR2 gets the kind added to its type.
            const char* kind = ddr2Fbd && device->memoryType.find("FBD") == std::string::npos ? "- FBD " : " ";
            const std::string caption = strprintf("%s %s ( %s %s)", Translate("DIMM").c_str(),
                                                  device->moduleName.c_str(), device->memoryType.c_str(), kind);
            board.AddProperty(name, caption, strprintf("%s (%s)", device->sizeText.c_str(), device->speedText.c_str()),
                              xafNone);
            totalK += device->sizeK;
            summaries.Add(*device);
        }
        dbgprintf("quenl line %d, Speed/Size system %s:%s\n", __LINE__, summaries.Speeds().c_str(),
                  summaries.Sizes().c_str());
    }
    if (!board.Children().empty()) xml.AddObject(board);
    return totalK;
}

/// The translated "Card %d Status" with the card's number in place of the %d.
std::string CardStatusCaption(int card) {
    std::string caption = Translate("Card %d Status");
    const std::string::size_type placeholder = caption.find("%d");
    if (placeholder != std::string::npos) caption.replace(placeholder, 2, std::to_string(card));
    return caption;
}

/// The card's status as the driver has it, and the card's devices; nothing for a card without one.
void AddCard(XmlObject& xml, int card, std::span<MemDevice* const> records, DimmSummaries& summaries,
             std::vector<bool>& cardOnline) {
    XmlObject board = BoardStructure(strprintf("card%d", card), strprintf("%s %d", Translate("Board").c_str(), card));
    _RESMEM_CART_STATUS record{};
    if (dvmGetResMemCartStatus(&record, card - 1)) {
        const uint32_t status = resmem::Field(record, resmem::kCartridgeState);
        std::string state = Translate("Unknown");
        for (const auto& known : kCardStates) {
            if (known.status == status) state = Translate(known.text);
        }
        if (status == resmem::kCartridgeOnline) cardOnline[card - 1] = true;
        board.AddProperty(strprintf("card%dstatus", card), CardStatusCaption(card), state, xafNone);
    }
    bool hasDevice = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MemDevice* device = records[i];
        if (device == nullptr || device->bankNumber != card) continue;
        hasDevice = true;
        const std::string name = strprintf("%s%d_%zu", xmldef::memDevice, card, i);
        if (device->sizeK == 0) {
            board.AddProperty(name, DimmCaption(*device), device->sizeText, xafNone);
        } else {
            board.AddProperty(name, strprintf("%s (%s)", DimmCaption(*device).c_str(), device->memoryType.c_str()),
                              device->sizeText, xafNone);
            summaries.Add(*device);
        }
    }
    if (hasDevice) xml.AddObject(board);
}

}  // namespace

void TotalMemoryDevice::GetDimmInfo(XmlObject& xml) {
    const std::span<MemDevice* const> records = DimmRecords();
    DimmSummaries summaries;
    mSmallBoardMemory = AddSystemBoard(xml, records, mDdr2Fbd, summaries) <= kSmallBoardMemoryK;
    mCardOnline.resize(kCardEntries, false);
    for (int card = 1; card <= kLastReportedCard; ++card) AddCard(xml, card, records, summaries, mCardOnline);
    if (dvmIsFactory()) {
        xml.AddProperty(memxml::installedDimmSizes, Translate("Installed DIMM size"), summaries.Sizes(), xafTechnical);
        xml.AddProperty(memxml::installedDimmSpeeds, Translate("Installed DIMM speeds"), summaries.Speeds(),
                        xafTechnical);
    }
}

void TotalMemoryDevice::GetCardsInstalled(XmlObject& xml) {
    std::vector<int> installed;
    for (int board = 1; board <= kLastInstallableBoard; ++board) {
        if (IsBoardLockedAndAvailable(static_cast<unsigned char>(board))) installed.push_back(board);
    }
    if (installed.empty()) return;
    xml.AddProperty(memxml::cardsInstalled, Translate("Cards Installed"), strprintf("%zu", installed.size()), xafNone);
    for (const int board : installed) {
        xml.AddProperty(strprintf("%s%d", memxml::memoryCard, board),
                        strprintf("%s %d", Translate("Memory Card").c_str(), board), Translate("Installed"),
                        xafTechnical);
    }
}
