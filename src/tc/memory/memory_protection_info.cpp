// What the firmware's memory protection offers and how it is set up, as the identification
// reports it.
#include "memory/memory_protection_info.h"

#include <cstdint>
#include <string>
#include <vector>

#include "host/hardware.h"
#include "host/names.h"
#include "host/text.h"
#include "host/xml.h"
#include "memory/firmware_variable.h"
#include "memory/memory_utilities.h"
#include "memory/memxml.h"
#include "memory/protection/resilient_memory_records.h"
#include "memory/total_memory_device.h"

// Builds three XML structures about memory protection and appends them to the caller's device
// object. GetResilientInfo filters and rewords the property list of dvmGetResilientMemoryInfo, and
// may append nothing. GetZelConfig reports which features the firmware variable offers, and
// GetZelInfo which modes the configuration record has on; both append their structure even when
// every answer is "No". None of the three needs another to have run first. SupportedFlag carries
// the support answers from one pass of GetResilientInfo to the next, entry i belonging to
// SupportedName[i] and ConfiguredName[i].
std::array<bool, 16> SupportedFlag{};

namespace {

bool SameName(const std::string& a, std::string_view b) {
    return compare_nocase(a, std::string(b)) == 0;
}

// Only the word "No", in upper or lower case, is a refusal; callers take any other value as yes.
bool SaysNo(const std::string& value) {
    return SameName(value, "No");
}

XmlObject MakeStructure(const std::string& name, const std::string& caption) {
    XmlObject structure;
    structure.SetTag(xmldef::structure);
    structure.SetAttribute(xmldef::name, name);
    structure.SetAttribute(xmldef::caption, caption);
    structure.SetAttribute(xmldef::techDetail, "1");
    return structure;
}

struct DriverProperty {
    std::string name, caption, value;
};

// Copies the attributes into plain strings in the order found, so that GetResilientInfo can walk
// the list three times without searching the XML again.
std::vector<DriverProperty> DriverProperties(XmlObject& information) {
    std::vector<DriverProperty> properties;
    for (const XmlObject* property : information.FindObjects(xmldef::property)) {
        properties.push_back({property->GetAttributeValue(xmldef::name, ""),
                              property->GetAttributeValue(xmldef::caption, ""),
                              property->GetAttributeValue(xmldef::value, "")});
    }
    return properties;
}

// The driver's counts make sense only within the limits of the boards it can manage.
constexpr uint64_t kMaxCartridges = 15;
constexpr uint64_t kMinModules = 2, kMaxModules = 1023;

// No match means not a workstation, which leaves the decision to the counts in GetResilientInfo.
bool IsWorkstation(XmlObject& smbios) {
    return smbios.FindFirstMatch("structure[@#name='sysInfo' $#productName='workstation']", "") != nullptr;
}

// The firmware variable of the memory protection features. Byte 8 holds a bit per feature,
// clear when the feature is supported; a variable too short to hold it therefore supports all.
constexpr char kFeatureVariable[] = "VZSBKT";
// Must stay above kFeatureByte, which indexes the array read at this size.
constexpr size_t kFeatureVariableSize = 16;
constexpr size_t kFeatureByte = 8;
constexpr uint8_t kOnlineSpareUnsupported = 0x01, kSingleMirrorUnsupported = 0x02, kDualMirrorUnsupported = 0x04;

std::string YesOrNo(bool yes) {
    return Translate(yes ? "Yes" : "No");
}

// The configuration record's protection modes: each is on when both fields of its pair, 32-bit
// words at these byte offsets, are non-zero.
struct ModePair {
    const char* name;
    const char* caption;
    size_t first, second;
};
// The modes are reported in this order. Captions stay untranslated here because GetZelInfo
// translates them as it reports. Online-Spare, for example, is on when the words at bytes 16 and
// 28 are both non-zero; with only one of them set it reads "No".
const ModePair kProtectionModes[] = {
    {memxml::advancedEcc, "Advanced ECC", 84, 88},
    {memxml::onlineSpare, "Online-Spare mode", 16, 28},
    {memxml::singleBoardMirrored, "Single-Board Mirrored mode", 20, 32},
    {memxml::dualBoardMirrored, "Dual-Board Mirrored mode", 92, 96},
    {memxml::raidSpare, "RAID-Spare mode", 12, 24},
    {memxml::mirrored, "Mirrored mode", 100, 104},
};

}  // namespace

void TotalMemoryDevice::GetResilientInfo(XmlObject& device) {
    // A count that the driver does not list stays 0: that passes the cartridge limit but fails the
    // minimum of two modules.
    uint64_t cartridges = 0, modules = 0;
    XmlObject information(dvmGetResilientMemoryInfo());
    XmlObject smbios(dvmGetSmbiosInfo());
    XmlObject structure = MakeStructure(xmldef::resilientMemory, Translate("Resilient memory information"));
    const std::vector<DriverProperty> properties = DriverProperties(information);

    for (const DriverProperty& property : properties) {
        uint64_t* count = SameName(property.name, xmldef::numberOfCartridges) ? &cartridges
                          : SameName(property.name, xmldef::numberOfModules)  ? &modules
                                                                              : nullptr;
        if (count == nullptr) continue;
        // The parsed number serves only the limit check at the end; the structure gets the
        // driver's own text.
        ParseParmValue(property.value.c_str(), ptQword, count);
        structure.AddProperty(property.name, property.caption, property.value, xafTechnical);
    }
    // Every support is read before any configuration, so that their order in the driver's list
    // does not matter.
    for (const DriverProperty& property : properties) {
        for (size_t i = 0; i < SupportedName.size() && !SupportedName[i].empty(); ++i) {
            if (SameName(property.name, SupportedName[i])) SupportedFlag[i] = !SaysNo(property.value);
        }
    }
    for (const DriverProperty& property : properties) {
        for (size_t i = 0; i < ConfiguredName.size() && !ConfiguredName[i].empty(); ++i) {
            // A setting whose support was denied or never listed is left out, not shown as "No".
            // One that is shown has its value reduced to yes or no, so "Enabled" is reported as
            // "Yes".
            if (SameName(property.name, ConfiguredName[i]) && SupportedFlag[i]) {
                structure.AddProperty(property.name, property.caption, YesOrNo(!SaysNo(property.value)), xafTechnical);
            }
        }
    }

    // The finished structure is dropped whole on a workstation or outside the limits: 16
    // cartridges or a single module leave the device without it.
    if (!IsWorkstation(smbios) && cartridges <= kMaxCartridges && modules >= kMinModules && modules <= kMaxModules) {
        device.AddObject(structure);
    }
}

void TotalMemoryDevice::GetZelConfig(XmlObject& device) {
    // These stay false when the firmware has no such variable, so all three supports are then
    // reported as "No".
    bool onlineSpare = false, singleMirror = false, dualMirror = false;
    if (const auto variable = ReadFirmwareVariable<kFeatureVariableSize>(kFeatureVariable)) {
        const auto features = static_cast<uint8_t>((*variable)[kFeatureByte]);
        // A set bit denies the feature: a byte of 0x05 gives "No" for online spare and dual
        // mirror, and "Yes" for single mirror.
        onlineSpare = (features & kOnlineSpareUnsupported) == 0;
        singleMirror = (features & kSingleMirrorUnsupported) == 0;
        dualMirror = (features & kDualMirrorUnsupported) == 0;
    }
    XmlObject structure = MakeStructure(memxml::zelConfigurationSupport, Translate("ZEL Configuration Support"));
    structure.AddProperty(memxml::onlineSpareSupport, Translate("Online Spare Support"), YesOrNo(onlineSpare),
                          xafTechnical);
    structure.AddProperty(memxml::singleMirrorSupport, Translate("Single-Card Mirror Support"), YesOrNo(singleMirror),
                          xafTechnical);
    structure.AddProperty(memxml::dualMirrorSupport, Translate("Dual-Card Mirror Support"), YesOrNo(dualMirror),
                          xafTechnical);
    device.AddObject(structure);
}

void TotalMemoryDevice::GetZelInfo(XmlObject& device) {
    _RESMEM_CONFIG record{};
    // The driver keeps the configuration only where the firmware has the protection features.
    const bool configured =
        ReadFirmwareVariable<kFeatureVariableSize>(kFeatureVariable) && dvmGetZelConfiguration(&record);
    XmlObject structure = MakeStructure(memxml::memoryProtection, Translate("Zelguard information"));
    for (const ModePair& mode : kProtectionModes) {
        // Testing configured first keeps the record from being consulted unless the driver call
        // succeeded; otherwise every mode reads "No".
        const bool on = configured && resmem::Field(record, mode.first) != 0 && resmem::Field(record, mode.second) != 0;
        structure.AddProperty(mode.name, Translate(mode.caption), YesOrNo(on), xafTechnical);
    }
    device.AddObject(structure);
}
