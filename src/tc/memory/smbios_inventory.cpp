// The SMBIOS memory inventory: a record for each memory device of the system-memory arrays, with
// the address ranges mapped to it, the I2C location of its SPD, its size and speed, and the
// memory totals.
#include <cinttypes>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/hardware.h"
#include "host/memory_device_size.h"
#include "host/text.h"
#include "host/xml.h"
#include "memory/memory_test_component.h"
#include "memory/memory_utilities.h"

namespace {

using Structures = std::vector<XmlObject*>;

// Structure types, and the use of an array that holds the system's memory.
constexpr int kPhysicalMemoryArray = 16, kMemoryDevice = 17, kMappedAddress = 20, kSpdLocation = 227;
constexpr int kSystemMemoryUse = 3;

// A mapped range's end names its last kilobyte when its lowest hexadecimal digit is F; the
// records keep ends exclusive.
constexpr uint64_t kLastKilobyteMark = 0xF;

// The OEM SPD location structure: its first property is a row of the structure's first bytes,
// with the mapped device's handle in bytes 6 (low) and 7 (high); each later one a row of the
// channel, the address and a third byte.
constexpr std::size_t kHandleLowByte = 6, kHandleHighByte = 7;
constexpr std::size_t kChannelByte = 0, kAddressByte = 1, kExtraByte = 2;

std::string Attribute(const XmlObject& element, const char* name) {
    return element.GetAttributeValue(name, "");
}

// The first property of that name, without regard to case.
const XmlObject* FindProperty(const XmlObject& structure, const char* name) {
    for (const XmlObject& child : structure.Children())
        if (child.GetTag() == xmldef::property && compare_nocase(Attribute(child, xmldef::name), name) == 0)
            return &child;
    return nullptr;
}

std::string PropertyValue(const XmlObject& structure, const char* name) {
    const XmlObject* property = FindProperty(structure, name);
    return property ? Attribute(*property, xmldef::value) : "";
}

std::string PropertyRaw(const XmlObject& structure, const char* name) {
    const XmlObject* property = FindProperty(structure, name);
    return property ? Attribute(*property, smbdef::raw) : "";
}

std::vector<const XmlObject*> Properties(const XmlObject& structure) {
    std::vector<const XmlObject*> properties;
    for (const XmlObject& child : structure.Children())
        if (child.GetTag() == xmldef::property) properties.push_back(&child);
    return properties;
}

// A text that does not read as a number counts as 0.
uint64_t Number(const std::string& text) {
    uint64_t value = 0;
    ParseParmValue(text.c_str(), ptQword, &value);
    return value;
}

// Byte n of a row of two-digit hexadecimal bytes stands at characters 3n and 3n + 1.
std::optional<std::string> RowByte(const std::string& row, std::size_t byte) {
    if (row.size() < 3 * byte + 2) return std::nullopt;
    return row.substr(3 * byte, 2);
}

uint8_t HexByte(const std::string& digits) {
    uint8_t value = 0;
    ParseParmValue((digits + "h").c_str(), ptByte, &value);
    return value;
}

// The handle that a location structure's first row maps, in the form of a structure's handle.
std::optional<std::string> MappedHandle(const std::string& row) {
    const auto high = RowByte(row, kHandleHighByte), low = RowByte(row, kHandleLowByte);
    if (!high || !low) return std::nullopt;
    return *high + *low + "h";
}

// The last row of the last structure that maps the device decides.
void ReadSpdLocation(const Structures& locations, const std::string& handle, MemDevice& record) {
    for (const XmlObject* location : locations) {
        const std::vector<const XmlObject*> rows = Properties(*location);
        if (rows.empty() || MappedHandle(Attribute(*rows.front(), xmldef::value)) != handle) continue;
        dbgprintf("quenl line %d, Handle: %s, Found Type 17 and type 227 match: \n", __LINE__, handle.c_str());
        for (auto row = rows.begin() + 1; row != rows.end(); ++row) {
            const std::string text = Attribute(**row, xmldef::value);
            const auto channel = RowByte(text, kChannelByte), address = RowByte(text, kAddressByte),
                       extra = RowByte(text, kExtraByte);
            if (!channel || !address || !extra) continue;
            record.i2cChannel = HexByte(*channel);
            record.i2cAddress = HexByte(*address);
            record.i2cExtra = HexByte(*extra);
        }
    }
}

// Every range mapped to the device, in the firmware's order.
void ReadAddressRanges(const Structures& maps, const std::string& handle, MemDevice& record) {
    for (const XmlObject* map : maps) {
        const XmlObject* owner = FindProperty(*map, smbdef::MemDeviceHandle);
        if (owner == nullptr || compare_nocase(Attribute(*owner, xmldef::value), handle) != 0) continue;
        const uint64_t start = Number(PropertyValue(*map, smbdef::StartAddr));
        uint64_t end = Number(PropertyValue(*map, smbdef::EndAddr));
        if ((end & kLastKilobyteMark) == kLastKilobyteMark) ++end;
        record.AddRange({start, end});
    }
}

// The host's document gives the extended size only where the size word defers to it.
uint64_t SizeKilobytes(const XmlObject& device) {
    const auto word = static_cast<uint16_t>(Number(PropertyRaw(device, smbdef::size)));
    std::optional<uint64_t> extended;
    if (FindProperty(device, smbdef::extendedSize) != nullptr)
        extended = Number(PropertyRaw(device, smbdef::extendedSize));
    const std::optional<host::MemoryDeviceSize> size = host::DecodeMemoryDeviceSize(word, extended);
    return size ? size->Kilobytes() : 0;
}

void ReadSize(const XmlObject& device, MemDevice& record) {
    if (FindProperty(device, smbdef::size) == nullptr) return;
    record.sizeK = record.sizeK2 = SizeKilobytes(device);
    record.sizeKText = strprintf("%" PRIu64, record.sizeK);
    if (const std::string value = PropertyValue(device, smbdef::size); !value.empty()) record.sizeText = value;
}

void ReadSpeed(const XmlObject& device, MemDevice& record) {
    const std::string value = PropertyValue(device, smbdef::speed), raw = PropertyRaw(device, smbdef::speed);
    if (value.empty() || raw.empty()) return;
    record.speedText = Number(raw) != 0 ? value : Translate("Speed not defined");
}

void ReadTexts(const XmlObject& device, MemDevice& record) {
    static constexpr struct {
        const char* property;
        std::string MemDevice::*field;
    } kTexts[] = {
        {smbdef::deviceLocator, &MemDevice::deviceLocator},
        {smbdef::bankLocator, &MemDevice::bankLocator},
        {smbdef::bankLocator, &MemDevice::firmwareBankLocator},
        {smbdef::memoryType, &MemDevice::memoryType},
    };
    for (const auto& text : kTexts)
        if (std::string value = PropertyValue(device, text.property); !value.empty())
            record.*text.field = std::move(value);
}

// Check bits make the bus wider than its data.
bool HasCheckBits(const XmlObject& device) {
    return PropertyValue(device, smbdef::totalWidth) != PropertyValue(device, smbdef::dataWidth);
}

std::unique_ptr<MemDevice> ReadMemoryDevice(const XmlObject& device, const Structures& locations,
                                            const Structures& maps) {
    auto record = std::make_unique<MemDevice>();
    const std::string handle = Attribute(device, smbdef::handle);
    ReadSpdLocation(locations, handle, *record);
    ReadAddressRanges(maps, handle, *record);
    ReadTexts(device, *record);
    ReadSize(device, *record);
    ReadSpeed(device, *record);
    return record;
}

std::string TypeFilter(int type) {
    return strprintf("@%s='%d'", xmldef::type, type);
}

Structures SystemMemoryArrays(XmlObject& smbios) {
    const std::string memArrayFilter = TypeFilter(kPhysicalMemoryArray);
    Structures memArrays = smbios.FindMatchingObjects(xmldef::structure, memArrayFilter);
    dbgprintf("quenl line %d, memArrays.size(): %u, memArrayFilter: \"%s\"\n", __LINE__,
              static_cast<unsigned int>(memArrays.size()), memArrayFilter.c_str());
    const std::string systemMemory =
        strprintf("@%s='%s' @%s='%d'", xmldef::name, smbdef::use, smbdef::raw, kSystemMemoryUse);
    std::erase_if(memArrays,
                  [&](XmlObject* array) { return array->FindFirstMatch(xmldef::property, systemMemory) == nullptr; });
    dbgprintf("quenl line %d, memArrays.size(): %u\n", __LINE__, static_cast<unsigned int>(memArrays.size()));
    return memArrays;
}

// An array's memory devices, and the structures that may say more of each.
struct ArrayStructures {
    Structures memDevices, memDevicesI2CMapping, memDeviceMaps;
};

ArrayStructures FindArrayStructures(XmlObject& smbios, const XmlObject& array, unsigned int i) {
    const std::string memDeviceFilter = strprintf("@%s='%d' @%s='%s'", xmldef::type, kMemoryDevice, smbdef::arrayHandle,
                                                  Attribute(array, smbdef::handle).c_str());
    const std::string memI2CMappingFilter = TypeFilter(kSpdLocation), memDeviceMapFilter = TypeFilter(kMappedAddress);
    ArrayStructures found{smbios.FindMatchingObjects(xmldef::structure, memDeviceFilter),
                          smbios.FindMatchingObjects(xmldef::structure, memI2CMappingFilter),
                          smbios.FindMatchingObjects(xmldef::structure, memDeviceMapFilter)};
    dbgprintf("quenl line %d, i: %u, memDevices.size(): %u, memDeviceFilter: \"%s\"\n", __LINE__, i,
              static_cast<unsigned int>(found.memDevices.size()), memDeviceFilter.c_str());
    dbgprintf("quenl line %d, i: %u, memDevicesI2CMapping.size(): %u, memI2CMappingFilter: \"%s\"\n", __LINE__, i,
              static_cast<unsigned int>(found.memDevicesI2CMapping.size()), memI2CMappingFilter.c_str());
    dbgprintf("quenl line %d, i: %u, memDeviceMaps.size(): %u, memDeviceMapFilter: \"%s\"\n", __LINE__, i,
              static_cast<unsigned int>(found.memDeviceMaps.size()), memDeviceMapFilter.c_str());
    return found;
}

}  // namespace

void MemoryTestComponent::GetMemoryInfoFromSMBIOS() {
    DeleteMemDevices();
    MemDeviceCount = 0;
    TotalMemoryKbytes = 0;
    eccMemory = false;

    XmlObject smbios(dvmGetSmbiosInfo());
    const Structures memArrays = SystemMemoryArrays(smbios);
    for (unsigned int i = 0; i < memArrays.size(); ++i) {
        const ArrayStructures found = FindArrayStructures(smbios, *memArrays[i], i);
        for (unsigned int ii = 0; ii < found.memDevices.size(); ++ii) {
            dbgprintf("quenl line %d, i: %u, ii: %u, MemDeviceCount: %u\n", __LINE__, i, ii,
                      static_cast<unsigned int>(MemDeviceCount));
            const XmlObject& device = *found.memDevices[ii];
            std::unique_ptr<MemDevice> record =
                ReadMemoryDevice(device, found.memDevicesI2CMapping, found.memDeviceMaps);
            if (HasCheckBits(device)) eccMemory = true;
            record->eccMemory = eccMemory;
            // A device beyond the table still holds memory that the total must count.
            TotalMemoryKbytes += record->sizeK;
            if (MemDeviceCount < kMaxMemDevices)
                pMemDevices[MemDeviceCount++] = record.release();
            else
                dbgprintf("quenl line %d, i: %u, ii: %u, no record beyond %d\n", __LINE__, i, ii, kMaxMemDevices);
        }
        TotalMemory = strprintf("%" PRIu64 " %s", TotalMemoryKbytes >> 10, Translate("Mbytes").c_str());
    }
    ParseDimmInfo();
}
