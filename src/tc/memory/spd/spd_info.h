// A DIMM's serial presence detect image, decoded for the identification.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/xml.h"
#include "memory/spd/spd_layout.h"

class PartNumberList;

class SpdInfo {
public:
    static constexpr int kSize = spd::kImageSize;

    /// Loads the spare-part list into list (a list that shares a document already read reads
    /// nothing), then decodes the 256-byte image: an FbdSpdInfo for an FB-DIMM or DDR3 image, else
    /// an SpdInfo. The list must outlive the object.
    static std::unique_ptr<SpdInfo> Create(int card, int dimm, const unsigned char* spd, PartNumberList& list);
    /// True for the images whose error log lies in the fully buffered layout: memory types above
    /// DDR2, and DDR2 modules that carry the log there.
    static bool IsFullyBufferedDimm(const unsigned char* spd);

    /// An image of zeros on no board, with no list.
    SpdInfo() = default;
    /// Copies the 256 bytes and, with a list, looks the module's part number up in it.
    SpdInfo(int card, int dimm, const unsigned char* spd, PartNumberList* list);
    virtual ~SpdInfo() = default;

    virtual std::string GetCaption(const std::string& base);
    virtual std::string GetMemoryType();
    /// The module type: RDIMM, UDIMM and so on.
    virtual std::string GetMemoryDRAMType();
    /// DDR3 only: the clock that the minimum cycle time allows.
    virtual std::string GetMemoryDRAMSpeed();
    /// What the spare-part list holds after its last search.
    virtual std::string GetDescription();
    virtual std::string GetSparePartNumber();
    /// Three binary digits: the ranks less one, as the SPD stores them.
    virtual std::string GetDimmRank();
    /// The excluded-DIMM log's text for the first exclusion entry that names this DDR3 module;
    /// empty when none does.
    virtual std::string GetExcludeVendorPartInfo(XmlObject& list);
    // The error log's bytes as the image holds them; the signature is not looked at.
    virtual uint8_t GetSingleBitThresholdStatus();
    virtual uint8_t GetMultiBitStatus();
    virtual uint8_t GetSingleBitThresholdCount();
    virtual uint8_t GetMultiBitCount();
    virtual XmlObject GetXmlSpdSummary();
    virtual XmlObject GetXmlSpdRaw();
    /// The DIMM configuration log's text: memory type and organisation bytes.
    virtual std::string GetDimmConfig();

    /// FB-DIMM modules, the probe kind included; not DDR3.
    bool IsFullyBufferedSDRAM() const;
    // Single bytes in lower-case hexadecimal without leading zeros.
    std::string GetSdramAddressingValue() const;
    std::string GetModuleRow() const;
    std::string GetModuleOrganizationValue() const;
    std::string GetDramWidth() const;
    std::string GetBank() const;

    /// A count for display; which: 0 correctable, 1 uncorrectable.
    std::string GetDisplayValue(int which, int value);
    /// A status byte for display; a status that says the module lacks the feature also marks its
    /// count as unsupported.
    std::string GetStatusDisplayValue(int which, int value, const std::string& text);
    /// The manufacturer's part number in printable characters; which: 1 the FB-DIMM place, 2 the
    /// DDR2 place.
    std::string GetManufacturerPartNumberValue(unsigned char which);

protected:
    /// Where the image keeps its error log.
    virtual const spd::ErrorLogLayout& LogLayout() const;
    uint8_t Byte(int offset) const { return mSpdData[offset]; }
    uint8_t MemoryTypeCode() const { return mSpdData[spd::kMemoryType]; }
    /// Two bytes as four upper-case hexadecimal digits.
    std::string PowerRating(int first, int second) const;
    void AddFactoryProperties(XmlObject& summary);
    void AddErrorLogProperties(XmlObject& summary);

    bool mSingleBitSupported = true;
    bool mMultiBitSupported = true;
    unsigned char mSpdData[kSize] = {};
    int mCardNumber = 0;
    int mDimmNumber = 0;
    PartNumberList* mpPartNumberList = nullptr;
    bool mPartNumberFound = false;
};

/// FB-DIMM and DDR3 images, whose error log lies at the second location.
class FbdSpdInfo : public SpdInfo {
public:
    using SpdInfo::SpdInfo;

protected:
    const spd::ErrorLogLayout& LogLayout() const override;
};

/// The low eight bits of value as eight characters 1 or 0, most significant first.
std::string printbinary(unsigned int value);
