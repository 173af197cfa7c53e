/*
 * Walks the SMBIOS tables as XML, from each system memory array to the devices that point back at
 * it, and flattens them into one list whose order follows the arrays first.
 */
#include "firmware_memory.h"

#include "host/errors.h"
#include "host/hardware.h"
#include "host/xml.h"

namespace {

// The locator of the memory device that the host makes up from the kernel's figures.
constexpr const char* kKernelLocator = "System memory (reported by the kernel, not by the firmware)";
constexpr const char* kSystemMemoryUse = "3";  // a physical memory array's use

// A property that the structure lacks gives an empty string, so a device with gaps in its record
// is still listed.
std::string Property(const XmlObject& structure, const char* name) {
    return structure.GetXpathValue(std::string("property[@name='") + name + "']/@value", "");
}

}  // namespace

std::vector<FirmwareMemoryDevice> ReadFirmwareMemoryDevices() {
    std::vector<FirmwareMemoryDevice> devices;
    XmlObject smbios;
    try {
        smbios = XmlObject(dvmGetSmbiosInfo());
    } catch (const KelError&) {
        return devices;  // the component's own reply has said why
    }
    for (XmlObject* array : smbios.FindMatchingObjects(xmldef::structure, "@type='16'")) {
        // Both attributes must match on one property; arrays with another use are skipped together
        // with their devices.
        if (array->FindFirstMatch(xmldef::property, std::string("@name='use' @raw='") + kSystemMemoryUse + "'") ==
            nullptr)
            continue;
        const std::string handle = array->GetAttributeValue(smbdef::handle, "");
        // A type 17 device names its type 16 array by handle, which keeps devices of skipped
        // arrays out.
        for (XmlObject* device :
             smbios.FindMatchingObjects(xmldef::structure, "@type='17' @arrayHandle='" + handle + "'")) {
            devices.push_back({Property(*device, smbdef::deviceLocator), Property(*device, smbdef::bankLocator),
                               Property(*device, smbdef::size), Property(*device, smbdef::memoryType),
                               Property(*device, smbdef::speed)});
        }
    }
    return devices;
}

bool IsKernelReport(const std::vector<FirmwareMemoryDevice>& devices) {
    return devices.size() == 1 && devices.front().locator == kKernelLocator;
}
