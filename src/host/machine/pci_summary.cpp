/*
 * Builds one XML document from a list of PCI functions, adding a structure object for each in list
 * order, with no sorting and no check for duplicates.
 */
#include "host/machine/pci_summary.h"

#include "host/text.h"
#include "host/xml.h"

namespace host {

std::string PciSummaryXml(const std::vector<PciFunction>& functions) {
    XmlObject summary;
    summary.SetTag("pciSummary");
    for (const PciFunction& function : functions) {
        XmlObject structure;
        structure.SetTag(xmldef::structure);
        // Padded to four digits, so 0x1AF becomes "01af"; the bus below is decimal, so 0x1F
        // becomes "31".
        structure.AddProperty("vendorId", "Vendor ID", strprintf("%04x", function.vendorId), xafNone);
        structure.AddProperty("deviceId", "Device ID", strprintf("%04x", function.deviceId), xafNone);
        structure.AddProperty("bus", "Bus", std::to_string(function.bus), xafNone);
        structure.AddProperty("device", "Device", std::to_string(function.device), xafNone);
        structure.AddProperty("function", "Function", std::to_string(function.function), xafNone);
        summary.AddObject(structure);
    }
    return summary.GetXmlString();
}

}  // namespace host
