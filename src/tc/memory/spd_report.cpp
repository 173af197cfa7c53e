#include "memory/spd_report.h"

std::unique_ptr<SpdInfo> ReportSpd(XmlObject& xml, int card, int dimm, const unsigned char* spd, PartNumberList& list) {
    std::unique_ptr<SpdInfo> info = SpdInfo::Create(card, dimm, spd, list);
    xml.AddObject(info->GetXmlSpdSummary());
    xml.AddObject(info->GetXmlSpdRaw());
    return info;
}
