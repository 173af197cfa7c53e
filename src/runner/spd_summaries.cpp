#include "spd_summaries.h"

#include <algorithm>
#include <string>
#include <vector>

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

/// Each summary's DIMM, with the structure's own name beside it where another summary names the
/// same DIMM, which also leads to the row's raw bytes in --xml id. The reply does not say whether
/// such rows are one module that two roads read or two modules that share their numbers, so none
/// of them is dropped.
std::vector<std::string> DimmColumn(const std::vector<const XmlObject*>& summaries) {
    std::vector<std::string> dimms;
    dimms.reserve(summaries.size());
    for (const XmlObject* summary : summaries) dimms.push_back(Dimm(*summary));
    std::vector<std::string> column = dimms;
    for (size_t row = 0; row < summaries.size(); ++row) {
        if (std::count(dimms.begin(), dimms.end(), dimms[row]) > 1)
            column[row] += " (" + summaries[row]->GetAttributeValue(xmldef::name, "") + ")";
    }
    return column;
}

}  // namespace

bool IsSpdSummary(const XmlObject& structure) {
    return NamedAfter(structure, xmldef::spdMemory);
}

bool IsSpdRaw(const XmlObject& structure) {
    return NamedAfter(structure, xmldef::spdMemoryRaw);
}

TextTable SpdSummaries(const XmlObject& device) {
    std::vector<const XmlObject*> summaries;
    for (const XmlObject& child : device.Children())
        if (IsSpdSummary(child)) summaries.push_back(&child);
    const std::vector<std::string> dimms = DimmColumn(summaries);
    TextTable table(
        {"DIMM", "Type", "Module", "Speed", "Rank", "Spare part", "Correctable errors", "Uncorrectable errors"});
    for (size_t row = 0; row < summaries.size(); ++row) {
        const XmlObject& summary = *summaries[row];
        table.AddRow({dimms[row], summary.GetProperty(xmldef::spdMemoryType),
                      summary.GetProperty(xmldef::spdMemoryDRAMType), summary.GetProperty(xmldef::spdMemoryDRAMSpeed),
                      summary.GetProperty(xmldef::spdDimmRank), summary.GetProperty(xmldef::spdPartNumber),
                      ErrorLog(summary, xmldef::spdSingleBThresholdStatus, xmldef::spdSingleBitTCount),
                      ErrorLog(summary, xmldef::spdmBitStatus, xmldef::spdMultiBitCount)});
    }
    return table;
}
