#include "spd_summaries.h"

#include <string>

namespace {

// A summary's caption ends in " - DIMM 3, Card 2", which says which DIMM it is.
constexpr const char* kDimmSeparator = " - ";

bool NamedAfter(const XmlObject& structure, const char* stem) {
    return structure.GetTag() == xmldef::structure &&
           structure.GetAttributeValue(xmldef::name, "").rfind(std::string(stem) + "_", 0) == 0;
}

std::string Dimm(const XmlObject& summary) {
    const std::string caption = summary.GetAttributeValue(xmldef::caption, "");
    const size_t separator = caption.rfind(kDimmSeparator);
    if (separator == std::string::npos) return summary.GetAttributeValue(xmldef::name, "");
    return caption.substr(separator + std::char_traits<char>::length(kDimmSeparator));
}

/// An error-log status with its count, "No DIMM errors detected (0)"; the count alone is left out
/// where the module does not keep it.
std::string ErrorLog(const XmlObject& summary, const char* status, const char* count) {
    const std::string text = summary.GetProperty(status);
    const std::string number = summary.GetProperty(count);
    const bool counted = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
    return counted ? text + " (" + number + ")" : text;
}

}  // namespace

bool IsSpdSummary(const XmlObject& structure) {
    return NamedAfter(structure, xmldef::spdMemory);
}

bool IsSpdRaw(const XmlObject& structure) {
    return NamedAfter(structure, xmldef::spdMemoryRaw);
}

TextTable SpdSummaries(const XmlObject& device) {
    TextTable table(
        {"DIMM", "Type", "Module", "Speed", "Rank", "Spare part", "Correctable errors", "Uncorrectable errors"});
    for (const XmlObject& summary : device.Children()) {
        if (!IsSpdSummary(summary)) continue;
        table.AddRow({Dimm(summary), summary.GetProperty(xmldef::spdMemoryType),
                      summary.GetProperty(xmldef::spdMemoryDRAMType), summary.GetProperty(xmldef::spdMemoryDRAMSpeed),
                      summary.GetProperty(xmldef::spdDimmRank), summary.GetProperty(xmldef::spdPartNumber),
                      ErrorLog(summary, xmldef::spdSingleBThresholdStatus, xmldef::spdSingleBitTCount),
                      ErrorLog(summary, xmldef::spdmBitStatus, xmldef::spdMultiBitCount)});
    }
    return table;
}
