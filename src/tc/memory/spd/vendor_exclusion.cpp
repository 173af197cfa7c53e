// The DIMM vendor exclusion list, MemoryVendorExcludeParts.xml: DDR3 modules named by the JEDEC
// manufacturer id in their SPD and, optionally, by a die revision byte:
//
//   <excludeDimmVendor>
//     <excludeDimmInfo excludeDimmVendorName="..." excludeDimmJdec117ID="80" excludeDimmJdec118ID="CE"
//                      excludeDimmDieRevLocation="92" excludeDimmDieRev="02"/>
//   </excludeDimmVendor>
//
// The numbers are hexadecimal; their low eight bits count, so a die location stays inside the image.
#include "host/errors.h"
#include "host/parse.h"
#include "host/text.h"
#include "memory/memxml.h"
#include "memory/spd/spd_info.h"

namespace {

enum class Field { absent, read, malformed };

Field ReadHexByte(const XmlObject& entry, const char* attribute, uint8_t& value) {
    const std::string text = entry.GetAttributeValue(attribute, "");
    if (text.empty()) return Field::absent;
    try {
        value = static_cast<uint8_t>(StringParseUtility::ParseLong(text, 16) & 0xFF);
        return Field::read;
    } catch (const KelError&) {
        return Field::malformed;
    }
}

struct ExclusionEntry {
    std::string vendorName;
    uint8_t jedec117 = 0;
    uint8_t jedec118 = 0;
    uint8_t dieRevLocation = 0;
    uint8_t dieRev = 0;        // logged as 00 when not given
    bool vendorCheck = false;  // both id bytes given: without them the entry names no module
    bool dieCheck = false;     // both die bytes given: without them the vendor alone decides
    bool readable = true;      // no number is malformed
};

ExclusionEntry ReadEntry(const XmlObject& element) {
    ExclusionEntry entry;
    entry.vendorName = element.GetAttributeValue(memxml::excludeDimmVendorName, "");
    const Field jedec117 = ReadHexByte(element, memxml::excludeDimmJdec117ID, entry.jedec117);
    const Field jedec118 = ReadHexByte(element, memxml::excludeDimmJdec118ID, entry.jedec118);
    const Field location = ReadHexByte(element, memxml::excludeDimm136Location, entry.dieRevLocation);
    const Field dieRev = ReadHexByte(element, memxml::excludeDimm136DieRev, entry.dieRev);
    entry.vendorCheck = jedec117 == Field::read && jedec118 == Field::read;
    entry.dieCheck = location == Field::read && dieRev == Field::read;
    entry.readable = jedec117 != Field::malformed && jedec118 != Field::malformed && location != Field::malformed &&
                     dieRev != Field::malformed;

    dbgprintf("quenl line %d, excludeDimmVendorName = %s \n", __LINE__, entry.vendorName.c_str());
    dbgprintf("quenl line %d, excludeDimmJdec117ID = %02X\n", __LINE__, static_cast<unsigned int>(entry.jedec117));
    dbgprintf("quenl line %d, excludeDimmJdec118ID = %02X\n", __LINE__, static_cast<unsigned int>(entry.jedec118));
    dbgprintf("quenl line %d, excludeDimmDieRevLocation = %02X\n", __LINE__,
              static_cast<unsigned int>(entry.dieRevLocation));
    dbgprintf("quenl line %d, excludeDimmDieRev = %02X\n", __LINE__, static_cast<unsigned int>(entry.dieRev));
    return entry;
}

bool Excludes(const ExclusionEntry& entry, const unsigned char* spd) {
    // An entry that cannot be read whole is not trusted to exclude anything.
    if (!entry.readable) {
        dbgprintf("quenl line %d, Skipping an excludeDimmInfo entry with a malformed number\n", __LINE__);
        return false;
    }
    const uint8_t found117 = spd[spd::kDdr3ManufacturerId];
    const uint8_t found118 = spd[spd::kDdr3ManufacturerId + 1];
    dbgprintf("quenl line %d, Looking for =%02x:%02x found SPd 117:118 =%02x:%02x\n", __LINE__,
              static_cast<unsigned int>(entry.jedec117), static_cast<unsigned int>(entry.jedec118),
              static_cast<unsigned int>(found117), static_cast<unsigned int>(found118));
    if (!entry.vendorCheck || found117 != entry.jedec117 || found118 != entry.jedec118) return false;
    if (!entry.dieCheck) {
        dbgprintf("quenl line %d, We are only checking for Vendor\n", __LINE__);
        return true;
    }
    const uint8_t die = spd[entry.dieRevLocation];
    dbgprintf("quenl line %d, Lets check Die version = %02x\n", __LINE__, static_cast<unsigned int>(die));
    if (die != entry.dieRev) return false;
    dbgprintf("quenl line %d, The Die matched so fail this one\n", __LINE__);
    return true;
}

}  // namespace

std::string SpdInfo::GetExcludeVendorPartInfo(XmlObject& list) {
    const std::vector<XmlObject*> entries = list.FindObjects(memxml::excludeDimmInfo);
    if (MemoryTypeCode() != spd::ddr3) return "";
    dbgprintf("quenl line %d, found DDR3 lets read exclude list file entries \n", __LINE__);
    for (const XmlObject* element : entries) {
        dbgprintf("quenl line %d, We have an excludeDimmVendor entry \n", __LINE__);
        const ExclusionEntry entry = ReadEntry(*element);
        if (Excludes(entry, mSpdData)) {
            return strprintf("%s,%02x,%02x,%02x\n", entry.vendorName.c_str(), static_cast<unsigned int>(entry.jedec117),
                             static_cast<unsigned int>(entry.jedec118), static_cast<unsigned int>(entry.dieRev));
        }
    }
    return "";
}
