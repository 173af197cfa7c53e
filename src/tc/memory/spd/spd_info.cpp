#include "memory/spd/spd_info.h"

#include <cstring>

#include "host/text.h"
#include "memory/spd/part_number_list.h"

namespace {

constexpr const char* kUnknown = "Unknown";

// Byte 2, by code.
constexpr const char* kMemoryTypes[] = {kUnknown,
                                        "Standard FPM DRAM",
                                        "EDO",
                                        "Pipelined Nibble",
                                        "SDRAM",
                                        "ROM",
                                        "SGRAM DDR",
                                        "SDRAM DDR",
                                        "SDRAM DDR2",
                                        "DDR2 SDRAM FB-DIMM",
                                        "DDR2 SDRAM FB-DIMM PROBE",
                                        "DDR3"};

// The module type code of byte 20 (DDR2, FB-DIMM) or byte 3 (DDR3).
constexpr const char* kModuleTypes[] = {kUnknown,     "RDIMM",      "UDIMM",     "SO-DIMM",
                                        "Micro-DIMM", "Mini-RDIMM", "Mini-UDIMM"};
constexpr uint8_t kDdr2ModuleTypeMask = 0x03;
constexpr uint8_t kDdr3ModuleTypeMask = 0x0F;

// DDR3 byte 12, the minimum clock cycle time, by the clock it allows.
constexpr struct {
    uint8_t cycleTime;
    const char* speed;
} kDdr3Speeds[] = {{0x0A, "800 MHz"}, {0x0C, "667 MHz"}, {0x0F, "533 MHz"},
                   {0x12, "2xx MHz"}, {0x13, "3xx MHz"}, {0x14, "400 MHz"}};

// The DIMM configuration: the memory type and the bytes that tell modules of a kind apart, each
// masked to the bits that DDR3 defines there (module type, density, voltages, organisation).
constexpr struct {
    int offset;
    uint8_t mask;
} kConfigFields[] = {{spd::kMemoryType, 0xFF},
                     {spd::kDdr3ModuleType, 0x0F},
                     {spd::kAddressing, 0x07},
                     {spd::kVoltages, 0x0F},
                     {spd::kOrganization, 0x3F}};

// The ranks less one, three bits wide: bits 5-3 of the organisation byte for DDR3 and FB-DIMM,
// bits 2-0 of the rows byte for DDR2.
struct BitField {
    int low, width;
};
constexpr BitField kFullyBufferedRanks{3, 3};
constexpr BitField kDdr2Ranks{0, 3};

/// The field's bits of value as characters 1 or 0, most significant first.
std::string BinaryDigits(uint8_t value, BitField field) {
    std::string digits;
    for (int bit = field.low + field.width - 1; bit >= field.low; --bit) digits += (value >> bit & 1) != 0 ? '1' : '0';
    return digits;
}

template <std::size_t N>
std::string NameByCode(const char* const (&names)[N], unsigned int code) {
    return code < N ? names[code] : kUnknown;
}

std::string HexByte(uint8_t value) {
    return strprintf("%x", static_cast<unsigned int>(value));
}

}  // namespace

std::string printbinary(unsigned int value) {
    std::string digits(8, '0');
    for (int bit = 0; bit < 8; ++bit) {
        if (value & (0x80u >> bit)) digits[bit] = '1';
    }
    return digits;
}

std::unique_ptr<SpdInfo> SpdInfo::Create(int card, int dimm, const unsigned char* spd, PartNumberList& list) {
    // A missing or unusable list file leaves the list empty, and nothing is found in it.
    list.Load();
    if (IsFullyBufferedDimm(spd)) return std::make_unique<FbdSpdInfo>(card, dimm, spd, &list);
    return std::make_unique<SpdInfo>(card, dimm, spd, &list);
}

bool SpdInfo::IsFullyBufferedDimm(const unsigned char* spd) {
    if (spd == nullptr) return false;
    // The last two signature bytes of the log in its fully buffered place; the '$' before them is
    // not asked for.
    const int signature = spd::kFullyBufferedLog.signature;
    return spd[spd::kMemoryType] > spd::ddr2 ||
           (spd[signature + 1] == spd::kLogSignature[1] && spd[signature + 2] == spd::kLogSignature[2]);
}

SpdInfo::SpdInfo(int card, int dimm, const unsigned char* spd, PartNumberList* list)
    : mCardNumber(card), mDimmNumber(dimm), mpPartNumberList(list) {
    if (spd != nullptr) std::memcpy(mSpdData, spd, kSize);
    if (list != nullptr) mPartNumberFound = list->FindPartNumber(mSpdData);
}

std::string SpdInfo::GetMemoryType() {
    return NameByCode(kMemoryTypes, MemoryTypeCode());
}

std::string SpdInfo::GetMemoryDRAMType() {
    switch (MemoryTypeCode()) {
        case spd::ddr2:
        case spd::fbDimm:
        case spd::fbDimmProbe:
            return NameByCode(kModuleTypes, Byte(spd::kDdr2ModuleType) & kDdr2ModuleTypeMask);
        case spd::ddr3:
            return NameByCode(kModuleTypes, Byte(spd::kDdr3ModuleType) & kDdr3ModuleTypeMask);
        default:
            return kUnknown;
    }
}

std::string SpdInfo::GetMemoryDRAMSpeed() {
    if (MemoryTypeCode() != spd::ddr3) return kUnknown;
    for (const auto& entry : kDdr3Speeds) {
        if (entry.cycleTime == Byte(spd::kDdr3MinCycleTime)) return entry.speed;
    }
    return kUnknown;
}

std::string SpdInfo::GetDescription() {
    return mpPartNumberList ? mpPartNumberList->GetDescription() : "";
}

std::string SpdInfo::GetSparePartNumber() {
    return mpPartNumberList ? mpPartNumberList->GetSparePartNumber() : "";
}

std::string SpdInfo::GetDimmRank() {
    if (IsFullyBufferedDimm(mSpdData)) return BinaryDigits(Byte(spd::kOrganization), kFullyBufferedRanks);
    return BinaryDigits(Byte(spd::kModuleRows), kDdr2Ranks);
}

const spd::ErrorLogLayout& SpdInfo::LogLayout() const {
    return spd::kDdr2Log;
}

uint8_t SpdInfo::GetSingleBitThresholdStatus() {
    return Byte(LogLayout().singleBitStatus);
}

uint8_t SpdInfo::GetMultiBitStatus() {
    return Byte(LogLayout().multiBitStatus);
}

uint8_t SpdInfo::GetSingleBitThresholdCount() {
    return Byte(LogLayout().singleBitCount);
}

uint8_t SpdInfo::GetMultiBitCount() {
    return Byte(LogLayout().multiBitCount);
}

std::string SpdInfo::GetDimmConfig() {
    std::string text;
    for (const auto& field : kConfigFields) {
        if (!text.empty()) text += '_';
        text += strprintf("%02x", static_cast<unsigned int>(Byte(field.offset) & field.mask));
    }
    return text;
}

bool SpdInfo::IsFullyBufferedSDRAM() const {
    return MemoryTypeCode() == spd::fbDimm || MemoryTypeCode() == spd::fbDimmProbe;
}

std::string SpdInfo::GetSdramAddressingValue() const {
    return HexByte(Byte(spd::kAddressing));
}

std::string SpdInfo::GetModuleRow() const {
    return HexByte(Byte(spd::kModuleRows));
}

std::string SpdInfo::GetModuleOrganizationValue() const {
    return HexByte(Byte(spd::kOrganization));
}

std::string SpdInfo::GetDramWidth() const {
    return HexByte(Byte(spd::kDramWidth));
}

std::string SpdInfo::GetBank() const {
    return HexByte(Byte(spd::kBanks));
}
