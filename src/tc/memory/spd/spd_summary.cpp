// The SPD summary and raw dump of the identification.
#include "host/hardware.h"
#include "host/parse.h"
#include "host/text.h"
#include "memory/memory_utilities.h"
#include "memory/memxml.h"
#include "memory/spd/spd_info.h"

namespace {

enum ErrorKind : int { correctable = 0, uncorrectable = 1 };

// The low three bits of an error-log status byte; 7 says the module lacks the feature.
constexpr int kStatusMask = 0x07;
constexpr int kStatusUnsupported = 0x07;
constexpr int kFirstUndefinedStatus = 4;
// Set beside the status when the ROM-based memory self test found the error.
constexpr int kFoundBySelfTest = 0x08;

// DDR3 byte 6: bit 0 set when the module cannot run at the standard 1.5 V, bit 1 when it can
// at 1.35 V.
constexpr uint8_t kNotStandardVoltage = 0x01;
constexpr uint8_t kLowVoltage = 0x02;

void AddSummaryProperty(XmlObject& summary, const char* name, const char* caption, const std::string& value) {
    summary.AddProperty(name, Translate(caption), value, xafNone);
}

const char* YesNo(bool yes) {
    return yes ? "YES" : "NO";
}

}  // namespace

std::string SpdInfo::GetCaption(const std::string& base) {
    const std::string card = mCardNumber > 0 ? strprintf(", Card %d", mCardNumber) : "";
    return strprintf("%s - DIMM %d%s", Translate(base).c_str(), mDimmNumber, card.c_str());
}

XmlObject SpdInfo::GetXmlSpdSummary() {
    XmlObject summary;
    summary.SetTag(xmldef::structure);
    summary.SetAttribute(xmldef::name, strprintf("%s_%d_%d", xmldef::spdMemory, mCardNumber, mDimmNumber));
    summary.SetAttribute(xmldef::caption, GetCaption("Serial presence detect (SPD) information"));
    AddSummaryProperty(summary, xmldef::spdMemoryType, "Memory type", GetMemoryType());
    AddSummaryProperty(summary, xmldef::spdMemoryDRAMType, "Memory DRAM type", GetMemoryDRAMType());
    if (MemoryTypeCode() == spd::ddr3) {
        const uint8_t voltages = Byte(spd::kVoltages);
        AddSummaryProperty(summary, xmldef::spdMemoryDRAMSpeed, "Memory DRAM Speed", GetMemoryDRAMSpeed());
        AddSummaryProperty(summary, xmldef::spdStandardVoltageCapable, "DDR3 Standard Voltage Capability",
                           YesNo(!(voltages & kNotStandardVoltage)));
        AddSummaryProperty(summary, xmldef::spdLowVoltageCapable, "DDR3 Low Voltage Capability",
                           YesNo(voltages & kLowVoltage));
    }
    AddSummaryProperty(summary, memxml::spdDescription, "DIMM Description", GetDescription());
    AddSummaryProperty(summary, xmldef::spdPartNumber, "Spare Part Number", GetSparePartNumber());
    if (dvmIsFactory()) AddFactoryProperties(summary);
    AddErrorLogProperties(summary);
    return summary;
}

void SpdInfo::AddFactoryProperties(XmlObject& summary) {
    AddSummaryProperty(summary, xmldef::spdManufacturerPartNumber1, "Manufacturer Part Number 1",
                       StringParseUtility::Trim(GetManufacturerPartNumberValue(1), 0));
    AddSummaryProperty(summary, xmldef::spdManufacturerPartNumber2, "Manufacturer Part Number 2",
                       StringParseUtility::Trim(GetManufacturerPartNumberValue(2), 0));
    std::string firstPowerRating;
    if (IsFullyBufferedSDRAM()) {
        AddSummaryProperty(summary, xmldef::spdSdramAddressing, "SDRAM Addressing", GetSdramAddressingValue());
        AddSummaryProperty(summary, xmldef::spdModuleOrganization, "Module Organization", GetModuleOrganizationValue());
        firstPowerRating = PowerRating(spd::kAddressing, spd::kOrganization);
    }
    AddSummaryProperty(summary, xmldef::spdDimmPowerRating1, "Power Rating 1", firstPowerRating);
    AddSummaryProperty(summary, xmldef::spdDimmPowerRating2, "Power Rating 2",
                       PowerRating(spd::kAddressing, spd::kDramWidth));
    AddSummaryProperty(summary, xmldef::spdDimmPowerRating3, "Power Rating 3",
                       PowerRating(spd::kModuleRows, spd::kBanks));
    AddSummaryProperty(summary, xmldef::spdDimmRank, "DIMM Rank", GetDimmRank());
}

// The statuses come first: a status that says the module lacks a feature turns its count into
// the same words.
void SpdInfo::AddErrorLogProperties(XmlObject& summary) {
    AddSummaryProperty(
        summary, xmldef::spdSingleBThresholdStatus, "Correctable Error Threshold Exceeded Status",
        GetStatusDisplayValue(correctable, GetSingleBitThresholdStatus(), "Correctable error threshold exceeded"));
    AddSummaryProperty(summary, xmldef::spdmBitStatus, "Uncorrectable Error Status",
                       GetStatusDisplayValue(uncorrectable, GetMultiBitStatus(), "An Uncorrectable error occurred"));
    AddSummaryProperty(summary, xmldef::spdSingleBitTCount, "Correctable Error Threshold Count",
                       GetDisplayValue(correctable, GetSingleBitThresholdCount()));
    AddSummaryProperty(summary, xmldef::spdMultiBitCount, "Uncorrectable Error Count",
                       GetDisplayValue(uncorrectable, GetMultiBitCount()));
}

XmlObject SpdInfo::GetXmlSpdRaw() {
    XmlObject raw;
    raw.SetTag(xmldef::structure);
    raw.SetAttribute(xmldef::name, strprintf("%s_%d_%d", xmldef::spdMemoryRaw, mCardNumber, mDimmNumber));
    raw.SetAttribute(xmldef::caption, GetCaption("Serial presence detect (SPD) raw data"));
    raw.SetAttribute(xmldef::techDetail, "1");
    BinToXml(raw, mSpdData, kSize);
    return raw;
}

std::string SpdInfo::GetStatusDisplayValue(int which, int value, const std::string& text) {
    const int status = value & kStatusMask;
    if (status == 0) return Translate("No DIMM errors detected");
    if (status < kFirstUndefinedStatus) {
        if (!(value & kFoundBySelfTest)) return Translate(text);
        return Translate(text) + " (" + Translate("MEMBIST Error") + ")";
    }
    if (status != kStatusUnsupported) return Translate("Unknown");
    if (which == correctable) mSingleBitSupported = false;
    if (which == uncorrectable) mMultiBitSupported = false;
    return Translate("Feature Not Supported");
}

std::string SpdInfo::GetDisplayValue(int which, int value) {
    const bool unsupported =
        (which == correctable && !mSingleBitSupported) || (which == uncorrectable && !mMultiBitSupported);
    if (unsupported) return Translate("Feature Not Supported");
    return strprintf("%d", value);
}

std::string SpdInfo::GetManufacturerPartNumberValue(unsigned char which) {
    int first = 0;
    if (which == 1 && IsFullyBufferedSDRAM()) {
        first = spd::kFbdPartNumber;
    } else if (which == 2) {
        first = spd::kDdr2PartNumber;
    } else {
        return "";
    }
    std::string text;
    for (int offset = first; offset < first + spd::kPartNumberLength; ++offset) {
        text += ToChar(static_cast<char>(Byte(offset)));
    }
    return text;
}

std::string SpdInfo::PowerRating(int first, int second) const {
    return strprintf("%02X%02X", static_cast<unsigned int>(Byte(first)), static_cast<unsigned int>(Byte(second)));
}
