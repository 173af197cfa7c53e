/*
 * Builds SPD images in memory and asks SpdInfo which entry of an XML exclusion list matches them.
 * The answer is one line with the vendor's name, the two id bytes and the die revision, or an
 * empty string when no entry matches. One test goes through the attributes of an entry and the
 * choice among several, and the other changes the module's type to show that only DDR3 is looked
 * at.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/xml.h"
#include "memory/spd/spd_info.h"
#include "memory/support/spd_bench.h"

namespace {

using spd_bench::Image;
using spd_bench::SpdImage;

constexpr uint8_t kDdr2 = 0x08, kFbDimm = 0x09, kDdr3 = 0x0B;

// A DDR3 module of JEDEC id 80 CE with die revision 2 at byte 0x92.
const Image kModule = SpdImage(kDdr3, {{117, 0x80}, {118, 0xCE}, {0x92, 0x02}});

std::string Exclusion(const SpdInfo& info, const std::string& entries) {
    XmlObject list("<excludeDimmVendor>" + entries + "</excludeDimmVendor>");
    // A copy is asked, so nothing that the call may leave in the object reaches the next row.
    return SpdInfo(info).GetExcludeVendorPartInfo(list);
}

std::string Entry(const std::string& attributes) {
    return "<excludeDimmInfo " + attributes + "/>";
}

// Both ids must match. The die is compared only when location and revision are both given; a
// revision alone is not compared but still printed, so '7' ends as 07 on a module whose revision
// is 2. Attribute numbers are hexadecimal: location '1092' keeps 0x92, the byte that holds 02, and
// so matches.
TEST(VendorExclusion, NamesTheFirstEntryWhoseIdsAndDieMatch) {
    const std::string vendor = "excludeDimmVendorName='Acme' excludeDimmJdec117ID='80' excludeDimmJdec118ID='CE' ";
    const struct {
        const char* name;
        std::string entries;
        const char* expected;
    } cases[] = {
        {"ids alone", Entry(vendor), "Acme,80,ce,00\n"},
        {"ids in lower case", Entry("excludeDimmVendorName='Acme' excludeDimmJdec117ID='80' excludeDimmJdec118ID='ce'"),
         "Acme,80,ce,00\n"},
        {"die matches", Entry(vendor + "excludeDimmDieRevLocation='92' excludeDimmDieRev='2'"), "Acme,80,ce,02\n"},
        {"die differs", Entry(vendor + "excludeDimmDieRevLocation='92' excludeDimmDieRev='3'"), ""},
        {"die location without revision", Entry(vendor + "excludeDimmDieRevLocation='92'"), "Acme,80,ce,00\n"},
        {"die revision without location", Entry(vendor + "excludeDimmDieRev='7'"), "Acme,80,ce,07\n"},
        {"die location past a byte keeps its low eight bits",
         Entry(vendor + "excludeDimmDieRevLocation='1092' excludeDimmDieRev='02'"), "Acme,80,ce,02\n"},
        {"first id only", Entry("excludeDimmVendorName='Acme' excludeDimmJdec117ID='80'"), ""},
        {"second id only", Entry("excludeDimmVendorName='Acme' excludeDimmJdec118ID='CE'"), ""},
        {"other vendor", Entry("excludeDimmVendorName='Zeta' excludeDimmJdec117ID='80' excludeDimmJdec118ID='AD'"), ""},
        {"first of two",
         Entry(vendor) + Entry("excludeDimmVendorName='Again' excludeDimmJdec117ID='80' "
                               "excludeDimmJdec118ID='CE'"),
         "Acme,80,ce,00\n"},
        {"after a miss", Entry("excludeDimmJdec117ID='01' excludeDimmJdec118ID='02'") + Entry(vendor),
         "Acme,80,ce,00\n"},
        {"a malformed number skips its entry",
         Entry(vendor + "excludeDimmDieRevLocation='9z' excludeDimmDieRev='02'") +
             Entry("excludeDimmVendorName='Next' excludeDimmJdec117ID='80' excludeDimmJdec118ID='CE'"),
         "Next,80,ce,00\n"},
    };
    const SpdInfo module(0, 1, kModule.data(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Exclusion(module, c.entries), c.expected);
    }
}

TEST(VendorExclusion, AppliesToDdr3ModulesOnly) {
    const std::string entry = Entry("excludeDimmVendorName='Acme' excludeDimmJdec117ID='80' excludeDimmJdec118ID='CE'");
    for (const uint8_t type : {kDdr2, kFbDimm}) {
        Image image = kModule;
        // Byte 2 holds the memory type. The ids stay as they were and would match, so the type
        // alone explains the empty answer.
        image[2] = type;
        EXPECT_EQ(Exclusion(SpdInfo(0, 1, image.data(), nullptr), entry), "") << int(type);
    }
    // An empty list excludes nothing, even for a DDR3 module.
    EXPECT_EQ(Exclusion(SpdInfo(0, 1, kModule.data(), nullptr), ""), "");
}

}  // namespace
