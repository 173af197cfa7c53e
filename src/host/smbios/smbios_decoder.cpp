// The SMBIOS document: one <structure> element per structure of the types that the memory
// component asks about, each field a <property name caption value raw/>.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "host/names.h"
#include "host/smbios/smbios.h"
#include "host/smbios/smbios_entry_point.h"
#include "host/smbios/smbios_fields.h"
#include "host/smbios/smbios_structure.h"
#include "host/xml.h"

namespace host {
namespace {

using smbios::Code;
using smbios::Field;
using smbios::Structure;
namespace read = smbios::read;

constexpr Code kArrayLocations[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "System Board Or Motherboard"},
    {0x04, "ISA Add-on Card"},
    {0x05, "EISA Add-on Card"},
    {0x06, "PCI Add-on Card"},
    {0x07, "MCA Add-on Card"},
    {0x08, "PCMCIA Add-on Card"},
    {0x09, "Proprietary Add-on Card"},
    {0x0A, "NuBus"},
    {0xA0, "PC-98/C20 Add-on Card"},
    {0xA1, "PC-98/C24 Add-on Card"},
    {0xA2, "PC-98/E Add-on Card"},
    {0xA3, "PC-98/Local Bus Add-on Card"},
    {0xA4, "CXL Add-on Card"},
};

constexpr Code kArrayUses[] = {
    {0x01, "Other"},        {0x02, "Unknown"},          {0x03, "System Memory"}, {0x04, "Video Memory"},
    {0x05, "Flash Memory"}, {0x06, "Non-volatile RAM"}, {0x07, "Cache Memory"},
};

constexpr Code kErrorCorrections[] = {
    {0x01, "Other"},          {0x02, "Unknown"},       {0x03, "None"}, {0x04, "Parity"},
    {0x05, "Single-bit ECC"}, {0x06, "Multi-bit ECC"}, {0x07, "CRC"},
};

constexpr Code kFormFactors[] = {
    {0x01, "Other"},  {0x02, "Unknown"}, {0x03, "SIMM"},         {0x04, "SIP"},
    {0x05, "Chip"},   {0x06, "DIP"},     {0x07, "ZIP"},          {0x08, "Proprietary Card"},
    {0x09, "DIMM"},   {0x0A, "TSOP"},    {0x0B, "Row Of Chips"}, {0x0C, "RIMM"},
    {0x0D, "SODIMM"}, {0x0E, "SRIMM"},   {0x0F, "FB-DIMM"},      {0x10, "Die"},
};

constexpr Code kMemoryTypes[] = {
    {0x01, "Other"},  {0x02, "Unknown"}, {0x03, "DRAM"},   {0x04, "EDRAM"},
    {0x05, "VRAM"},   {0x06, "SRAM"},    {0x07, "RAM"},    {0x08, "ROM"},
    {0x09, "Flash"},  {0x0A, "EEPROM"},  {0x0B, "FEPROM"}, {0x0C, "EPROM"},
    {0x0D, "CDRAM"},  {0x0E, "3DRAM"},   {0x0F, "SDRAM"},  {0x10, "SGRAM"},
    {0x11, "RDRAM"},  {0x12, "DDR"},     {0x13, "DDR2"},   {0x14, "DDR2 FB-DIMM"},
    {0x18, "DDR3"},   {0x19, "FBD2"},    {0x1A, "DDR4"},   {0x1B, "LPDDR"},
    {0x1C, "LPDDR2"}, {0x1D, "LPDDR3"},  {0x1E, "LPDDR4"}, {0x1F, "Logical non-volatile device"},
    {0x20, "HBM"},    {0x21, "HBM2"},    {0x22, "DDR5"},   {0x23, "LPDDR5"},
    {0x24, "HBM3"},
};

constexpr Field kSystemFields[] = {
    {0x04, "manufacturer", "Manufacturer", read::String}, {0x05, "productName", "Product Name", read::String},
    {0x06, "version", "Version", read::String},           {0x07, "serialNumber", "Serial Number", read::String},
    {0x19, "skuNumber", "SKU Number", read::String},      {0x1A, "family", "Family", read::String},
};

constexpr uint8_t kInstalledCacheSize = 0x09, kInstalledCacheSize2 = 0x17;
constexpr Field kCacheFields[] = {
    {0x04, "socketDesignation", "Socket Designation", read::String},
    {0x05, "level", "Level", read::CacheLevel},
    {0x07, "maximumCacheSize", "Maximum Size", read::CacheSize, 0x13},
    {kInstalledCacheSize, "installedCacheSize", "Installed Size", read::CacheSize, kInstalledCacheSize2},
};

constexpr Field kArrayFields[] = {
    {0x04, "location", "Location", read::Enumerated, 0, kArrayLocations},
    {0x05, smbdef::use, "Use", read::Enumerated, 0, kArrayUses},
    {0x06, "errorCorrection", "Error Correction Type", read::Enumerated, 0, kErrorCorrections},
    {0x07, "maximumCapacity", "Maximum Capacity", read::Capacity, 0x0F},
    {0x0D, "numberOfDevices", "Number Of Devices", read::Word},
};

constexpr Field kDeviceFields[] = {
    {0x08, smbdef::totalWidth, "Total Width", read::Width},
    {0x0A, smbdef::dataWidth, "Data Width", read::Width},
    {0x0C, smbdef::size, "Size", read::DeviceSize, 0x1C},
    {0x0E, "formFactor", "Form Factor", read::Enumerated, 0, kFormFactors},
    // Decimal in the value too, which is what readers of the device set parse.
    {0x0F, smbdef::deviceSet, "Set", read::Byte},
    {0x10, smbdef::deviceLocator, "Locator", read::String},
    {0x11, smbdef::bankLocator, "Bank Locator", read::String},
    {0x12, smbdef::memoryType, "Type", read::Enumerated, 0, kMemoryTypes},
    {0x15, smbdef::speed, "Speed", read::Speed, 0x54},
    {0x17, "manufacturer", "Manufacturer", read::String},
    {0x18, "serialNumber", "Serial Number", read::String},
    {0x1A, "partNumber", "Part Number", read::String},
    {0x0C, smbdef::extendedSize, "Extended Size", read::ExtendedSize, 0x1C},
};
constexpr size_t kDeviceArrayHandle = 0x04;

constexpr Field kMappedAddressFields[] = {
    {0x04, smbdef::StartAddr, "Starting Address", read::MappedAddress, 0x13},
    {0x08, smbdef::EndAddr, "Ending Address", read::MappedAddress, 0x1B},
    {0x0C, smbdef::MemDeviceHandle, "Memory Device Handle", read::Handle},
    {0x10, "partitionRowPosition", "Partition Row Position", read::Position},
};

// Ours only where a simulated machine lists the structure by hand: the memory controller's
// dual-channel mode.
constexpr Field kChannelModeFields[] = {
    {0x04, "ddrDualChannelMemory", "Dual Channel Memory Mode", read::Byte},
};

// Ours only where a simulated machine lists the structure by hand: where each memory device's SPD
// answers on the board controller's I2C channels. Bytes 4-5 are reserved, 6-7 the memory device
// handle, then one triplet of channel, address and a third byte for each SPD.
constexpr uint8_t kSpdMappingType = 227;
constexpr size_t kSpdMappingHeader = 8, kSpdTriplet = 3;

struct Layout {
    uint8_t type;
    const char* name;
    const char* caption;
    std::span<const Field> fields;
    /// A maker's own type, whose number other makers use for other things.
    bool oem = false;
};

constexpr uint8_t kCacheType = 7, kMemoryDeviceType = 17;

constexpr Layout kLayouts[] = {
    {1, "sysInfo", "System Information", kSystemFields},
    {kCacheType, "cacheInfo", "Cache Information", kCacheFields},
    {16, "physicalMemoryArray", "Physical Memory Array", kArrayFields},
    {kMemoryDeviceType, "memoryDevice", "Memory Device", kDeviceFields},
    {20, "memoryDeviceMappedAddress", "Memory Device Mapped Address", kMappedAddressFields},
    {208, "memoryChannelMode", "Memory Channel Mode", kChannelModeFields, true},
    {kSpdMappingType, "spdMapping", "SPD Location", {}, true},
};

void AddProperty(XmlObject& element, const char* name, const char* caption, const smbios::Reading& reading) {
    XmlObject property;
    property.SetTag(xmldef::property);
    property.SetAttribute(xmldef::name, name);
    property.SetAttribute(xmldef::caption, caption);
    property.SetAttribute(xmldef::value, reading.value);
    property.SetAttribute(smbdef::raw, reading.raw);
    element.AddObject(property);
}

// The first property's row holds the structure's first eight bytes, so that the device handle
// stands at characters 18-19 and 21-22; each further property holds one triplet.
void AddSpdLocations(const Structure& structure, XmlObject& element) {
    const auto bytes = structure.Formatted();
    const std::string mapping = smbios::HexRow(bytes.first(std::min(bytes.size(), kSpdMappingHeader)));
    AddProperty(element, "deviceMapping", "Memory Device Mapping", {mapping, mapping});
    for (size_t offset = kSpdMappingHeader; offset + kSpdTriplet <= bytes.size(); offset += kSpdTriplet) {
        std::string triplet = smbios::HexRow(bytes.subspan(offset, kSpdTriplet));
        triplet.pop_back();
        AddProperty(element, "spdLocation", "SPD Location", {triplet, triplet});
    }
}

XmlObject DecodeStructure(const Structure& structure, const Layout& layout) {
    XmlObject element;
    element.SetTag(xmldef::structure);
    element.SetAttribute(xmldef::type, std::to_string(layout.type));
    element.SetAttribute(smbdef::handle, smbios::HandleText(structure.Handle()));
    element.SetAttribute(xmldef::name, layout.name);
    element.SetAttribute(xmldef::caption, layout.caption);
    if (layout.type == kMemoryDeviceType) {
        if (const auto array = structure.Number(kDeviceArrayHandle, 2)) {
            element.SetAttribute(smbdef::arrayHandle, smbios::HandleText(static_cast<uint16_t>(*array)));
        }
    }
    for (const Field& field : layout.fields) {
        if (const auto reading = field.read(structure, field)) {
            AddProperty(element, field.name, field.caption, *reading);
        }
    }
    if (layout.type == kSpdMappingType) AddSpdLocations(structure, element);
    return element;
}

const Layout* FindLayout(uint8_t type, const SmbiosDecodeOptions& options) {
    const auto layout =
        std::find_if(std::begin(kLayouts), std::end(kLayouts), [&](const Layout& each) { return each.type == type; });
    if (layout == std::end(kLayouts) || (layout->oem && !options.oemStructures)) return nullptr;
    return layout;
}

uint64_t InstalledCacheKilobytes(const Structure& structure) {
    return smbios::CacheKilobytes(structure, kInstalledCacheSize, kInstalledCacheSize2).value_or(0);
}

// Table order, except that the caches go together where the first of them stands, the largest
// first: firmware lists the level 1 cache first, and readers take the first cache for the largest.
void OrderCaches(std::vector<Structure>& structures) {
    const auto isCache = [](const Structure& each) { return each.Type() == kCacheType; };
    const auto firstCache = std::find_if(structures.begin(), structures.end(), isCache);
    const auto afterCaches = std::stable_partition(firstCache, structures.end(), isCache);
    std::stable_sort(firstCache, afterCaches, [](const Structure& a, const Structure& b) {
        return InstalledCacheKilobytes(a) > InstalledCacheKilobytes(b);
    });
}

}  // namespace

std::string DecodeSmbios(const SmbiosTables& tables, const SmbiosDecodeOptions& options) {
    XmlObject document;
    document.SetTag(xmldef::structure);
    document.SetAttribute(xmldef::name, "SMBIOS");
    std::vector<Structure> structures = smbios::TableStructures(tables);
    OrderCaches(structures);
    for (const Structure& structure : structures) {
        if (const Layout* layout = FindLayout(structure.Type(), options)) {
            document.AddObject(DecodeStructure(structure, *layout));
        }
    }
    return document.GetXmlString();
}

}  // namespace host
