#include "memory/spd_report.h"

#include <string>

#include "host/text.h"

namespace {

bool Holds(const XmlObject& xml, const std::string& name) {
    for (const XmlObject& child : xml.Children())
        if (child.GetAttributeValue(xmldef::name, "") == name) return true;
    return false;
}

/// "_CARD_DIMM", with a suffix where another module's structures already have that key.
std::string FreeKey(const XmlObject& xml, const SpdKey& key) {
    const std::string base = strprintf("_%d_%d", key.card, key.dimm);
    std::string text = base;
    for (int suffix = 2; Holds(xml, xmldef::spdMemory + text) || Holds(xml, xmldef::spdMemoryRaw + text); ++suffix)
        text = base + strprintf("_%d", suffix);
    return text;
}

}  // namespace

std::unique_ptr<SpdInfo> ReportSpd(XmlObject& xml, int card, int dimm, const unsigned char* spd, PartNumberList& list,
                                   std::optional<SpdKey> key) {
    std::unique_ptr<SpdInfo> info = SpdInfo::Create(card, dimm, spd, list);
    const std::string named = FreeKey(xml, key.value_or(SpdKey{card, dimm}));
    XmlObject summary = info->GetXmlSpdSummary(), raw = info->GetXmlSpdRaw();
    summary.SetAttribute(xmldef::name, xmldef::spdMemory + named);
    raw.SetAttribute(xmldef::name, xmldef::spdMemoryRaw + named);
    xml.AddObject(summary);
    xml.AddObject(raw);
    return info;
}
