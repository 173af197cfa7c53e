// SPD decoding: the first 256 bytes are the image; the rest, up to a zero byte, the spare-part
// list, and after it the vendor exclusion list.
#include <cstdint>
#include <string>

#include "host/errors.h"
#include "host/xml.h"
#include "memory/spd/part_number_list.h"
#include "memory/spd/spd_info.h"

namespace {

// Hands the decoder a parsed spare-part list held in memory in place of whatever a real
// PartNumberList loads.
class GivenPartNumberList : public PartNumberList {
public:
    explicit GivenPartNumberList(XmlObject document) : mDocument(std::move(document)) {}
    XmlObject LoadMemorySparePartsFile() override { return mDocument; }

private:
    XmlObject mDocument;
};

// A list that does not parse becomes an empty document, so a malformed list cannot keep the SPD
// image itself from being decoded.
XmlObject ParseOrEmpty(const std::string& text) {
    try {
        return XmlObject(text);
    } catch (const KelError&) {
        return XmlObject();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Shorter inputs are skipped: the image needs kSize readable bytes, and size - kSize below
    // would wrap around.
    if (size < SpdInfo::kSize) return 0;
    const unsigned char* image = data;
    const std::string rest(reinterpret_cast<const char*>(data) + SpdInfo::kSize, size - SpdInfo::kSize);
    // Without a zero byte this is npos, and substr(0, npos) then takes the whole rest as the
    // spare-part list.
    const size_t zero = rest.find('\0');
    GivenPartNumberList parts(ParseOrEmpty(rest.substr(0, zero)));
    XmlObject exclusions = ParseOrEmpty(zero == std::string::npos ? "" : rest.substr(zero + 1));

    // A KelError is an accepted outcome for a bad image. An exception of another type leaves the
    // function and ends the run as a crash.
    try {
        const std::unique_ptr<SpdInfo> spd = SpdInfo::Create(1, 2, image, parts);
        (void)spd->GetXmlSpdSummary().GetXmlString();
        (void)spd->GetXmlSpdRaw().GetXmlString();
        (void)spd->GetExcludeVendorPartInfo(exclusions);
        (void)spd->GetCaption("DIMM");
        (void)spd->GetDimmConfig();
        (void)spd->GetDescription();
        (void)spd->GetSparePartNumber();
    } catch (const KelError&) {
    }
    return 0;
}
