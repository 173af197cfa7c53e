// What the firmware's SMBIOS tables and the memory controller tell about the memory system: the
// cache size, the channel mode, the device sets, the memory type, the product series and the
// memory that the controller has enabled.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "host/hardware.h"
#include "host/names.h"
#include "host/parse.h"
#include "host/text.h"
#include "host/xml.h"
#include "memory/memory_utilities.h"
#include "memory/memxml.h"
#include "memory/private/pci_function.h"
#include "memory/total_memory_device.h"

namespace {

// The memory tests' chunks never get smaller than this, whatever the firmware says of the cache.
constexpr uint32_t kMinCacheSize = 4096;  // bytes

constexpr char kChannelModeQuery[] = "structure[@type='208']";
constexpr char kChannelModeProperty[] = "ddrDualChannelMemory";
constexpr char kCacheSizeQuery[] = "structure[@type='7']/property[@name='installedCacheSize']/@raw";
constexpr char kProductNameQuery[] = "structure[@#name='sysInfo']/property[@name='productName']/@value";

constexpr int kMemoryDeviceType = 17;
// SMBIOS memory types, as the raw texts of the memory type property.
constexpr char kDdr2FbDimm[] = "20";
constexpr char kDdr3[] = "24";
// A size word of all ones says the firmware does not know the size: not a module to go by.
constexpr uint64_t kSizeUnknown = 0xFFFF;

bool SameName(const std::string& a, const std::string& b) {
    return compare_nocase(a, b) == 0;
}

// The first channel mode structure decides; empty when it gives no mode.
std::string ChannelMode(const XmlObject& smbios) {
    const XmlObject* structure = smbios.FindFirstMatch(kChannelModeQuery, "");
    if (structure == nullptr) return "";
    return structure->GetXpathValue(strprintf("property[@name='%s']/@value", kChannelModeProperty), "");
}

std::vector<XmlObject*> MemoryDevices(XmlObject& smbios) {
    return smbios.FindMatchingObjects(xmldef::structure, strprintf("@%s='%d'", xmldef::type, kMemoryDeviceType));
}

// The raw texts of the device's properties of that name, in document order.
std::vector<std::string> RawValues(const XmlObject& device, const char* name) {
    std::vector<std::string> raws;
    for (const XmlObject& property : device.Children()) {
        if (property.GetTag() == xmldef::property && SameName(property.GetAttributeValue(xmldef::name, ""), name)) {
            raws.push_back(property.GetAttributeValue(smbdef::raw, ""));
        }
    }
    return raws;
}

bool IsPopulated(const std::string& rawSize) {
    uint64_t size = 0;  // an empty text leaves it
    ParseParmValue(rawSize.c_str(), ptQword, &size);
    return size != 0 && size != kSizeUnknown;
}

// How a 100-series model name begins: two letters and the series digit. A model name stands at
// the start of the product name or after a blank.
constexpr const char* kHundredSeriesModels[] = {"xr1", "zt1"};
constexpr size_t kModelNumberStart = 2;
constexpr int kHundredSeriesFirst = 100, kHundredSeriesLast = 199;

std::string::size_type FindModel(const std::string& name, const std::string& model) {
    const auto position = name.find(model);
    if (position == 0 || position == std::string::npos) return position;
    const auto afterBlank = name.find(" " + model);
    return afterBlank == std::string::npos ? afterBlank : afterBlank + 1;
}

// The digits at the start of the text, as far as an int holds them.
int LeadingNumber(const std::string& text) {
    int number = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        if (number > (std::numeric_limits<int>::max() - 9) / 10) break;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The memory controllers whose enabled memory is known, each at the PCI function where it sits.
constexpr PciFunction kHubFunction{0, 0x10, 1};
constexpr PciFunction kHostBridge{0, 0, 0};
constexpr PciFunction kOpteronAddressMap{0, 0x18, 1};

// Memory hub: the interleave range registers count 16 MB from bit 4 up.
constexpr uint16_t kInterleaveMask = 0xFFF0;
constexpr uint64_t kInterleaveUnitMB = 16;
constexpr int kInterleaveRange0 = 0x80, kInterleaveRange1 = 0x84, kInterleaveRange2 = 0x88;

// The highest interleave range in use decides.
uint64_t HighestInterleaveRangeMB(const PciFunction& at) {
    for (const int offset : {kInterleaveRange2, kInterleaveRange1, kInterleaveRange0}) {
        if (const uint16_t limit = at.Word(offset) & kInterleaveMask) return limit * kInterleaveUnitMB;
    }
    return 0;
}

uint64_t LargerInterleaveRangeMB(const PciFunction& at) {
    const uint16_t range0 = at.Word(kInterleaveRange0) & kInterleaveMask;
    const uint16_t range1 = at.Word(kInterleaveRange1) & kInterleaveMask;
    return std::max(range0, range1) * kInterleaveUnitMB;
}

// Opteron address map: eight DRAM ranges, each a base and a limit register 8 bytes apart. The
// upper halves hold address bits 39 to 24 (16 MB units); the limit names the range's last unit.
constexpr int kDramRanges = 8, kDramRangeStride = 8;
constexpr int kDramBaseLow = 0x40, kDramBaseHigh = 0x42, kDramLimitHigh = 0x46;
constexpr uint16_t kDramReadWriteEnable = 0x3;
constexpr uint64_t kDramUnitMB = 16;

uint64_t EnabledDramRangesMB(const PciFunction& at) {
    uint64_t units = 0;
    for (int range = 0; range < kDramRanges; ++range) {
        const int offset = range * kDramRangeStride;
        if ((at.Word(kDramBaseLow + offset) & kDramReadWriteEnable) != kDramReadWriteEnable) continue;
        const uint16_t base = at.Word(kDramBaseHigh + offset);
        const uint16_t limit = at.Word(kDramLimitHigh + offset);
        if (limit >= base) units += uint64_t{limit} - base + 1;
    }
    return units * kDramUnitMB;
}

// Host bridge: the top of memory register counts in a unit of its own chipset.
constexpr int kTopOfMemory = 0xA0;

uint64_t TopOfMemoryIn64MB(const PciFunction& at) {
    return at.Word(kTopOfMemory) * uint64_t{64};
}

uint64_t TopOfMemoryIn128MB(const PciFunction& at) {
    return at.Word(kTopOfMemory) * uint64_t{128};
}

struct MemoryController {
    PciFunction at;
    uint32_t id;
    uint64_t (*enabledMB)(const PciFunction& at);
};

// In the order they are looked for; the first whose id answers wins.
constexpr MemoryController kMemoryControllers[] = {
    {kHubFunction, kGreencreekId, HighestInterleaveRangeMB},
    {kOpteronAddressMap, kOpteronId, EnabledDramRangesMB},
    {kOpteronAddressMap, ControllerId(kAmdVendor, 0x1201), EnabledDramRangesMB},
    {kHostBridge, ControllerId(kIntelVendor, 0x29F0), TopOfMemoryIn64MB},
    {kHostBridge, kMukilteoId, TopOfMemoryIn128MB},
    {kHubFunction, ControllerId(kIntelVendor, 0x65F0), LargerInterleaveRangeMB},
    {kHubFunction, ControllerId(kIntelVendor, 0x4030), LargerInterleaveRangeMB},
};

const MemoryController* FindMemoryController() {
    const auto found = std::find_if(std::begin(kMemoryControllers), std::end(kMemoryControllers),
                                    [](const MemoryController& each) { return each.at.Id() == each.id; });
    return found == std::end(kMemoryControllers) ? nullptr : found;
}

}  // namespace

void TotalMemoryDevice::GetMaxCacheSize(const std::string& smbios) {
    mMaxCacheSize = kMinCacheSize;
    const std::string text = XmlObject(smbios).GetXpathValue(kCacheSizeQuery, "");
    if (text.empty()) return;
    uint64_t kilobytes = 0;
    StringParseUtility::StringToValue(text, kilobytes, 10);
    // Saturated rather than wrapped, so that no cache reads as smaller than it is.
    const uint64_t bytes = std::min<uint64_t>(kilobytes, std::numeric_limits<uint32_t>::max() >> 10) << 10;
    if (bytes > mMaxCacheSize) mMaxCacheSize = static_cast<uint32_t>(bytes);
}

bool TotalMemoryDevice::DualChannelInfoAvailable(const std::string& smbios) {
    return !ChannelMode(XmlObject(smbios)).empty();
}

unsigned char TotalMemoryDevice::GetDualChannelMode(const std::string& smbios) {
    const std::string mode = ChannelMode(XmlObject(smbios));
    return mode.empty() ? 0 : static_cast<unsigned char>(StringParseUtility::ParseLong(mode, 10));
}

int TotalMemoryDevice::DimmCount(const std::string& smbios) {
    XmlObject document(smbios);
    return static_cast<int>(MemoryDevices(document).size());
}

int TotalMemoryDevice::DimmSetCount(const std::string& smbios) {
    XmlObject document(smbios);
    std::set<long> sets;
    for (const XmlObject* device : MemoryDevices(document)) {
        long set = 0;
        try {
            set = StringParseUtility::ParseLong(device->GetProperty(smbdef::deviceSet), 10);
        } catch (const std::exception&) {
            dbgprintf("quenl line %d, TotalMemoryDevice::DimmSetCount - invalid value read from smbios!\n", __LINE__);
        }
        sets.insert(set);
    }
    dbgprintf("quenl line %d, total number of dimmsets = %zu\n", __LINE__, sets.size());
    return static_cast<int>(sets.size());
}

bool TotalMemoryDevice::InterleaveModeIsEnabled(const std::string& smbios) {
    const int devices = DimmCount(smbios);
    const int sets = DimmSetCount(smbios);
    const bool interleaved = devices != sets;
    dbgprintf("quenl line %d, DIMM Count : %d, DIMM Sets : %d, interleaving : %d\n", __LINE__, devices, sets,
              interleaved ? 1 : 0);
    return interleaved;
}

void TotalMemoryDevice::IsMemTypeDDR2FBD() {
    mDdr2Fbd = false;
    mDdr3 = false;
    XmlObject document(dvmGetSmbiosInfo());
    // The first populated device that gives its memory type speaks for the machine.
    for (const XmlObject* device : MemoryDevices(document)) {
        const std::vector<std::string> sizes = RawValues(*device, smbdef::size);
        if (std::none_of(sizes.begin(), sizes.end(), IsPopulated)) continue;
        const std::vector<std::string> types = RawValues(*device, smbdef::memoryType);
        if (types.empty()) continue;
        for (const std::string& type : types) {
            if (SameName(type, kDdr2FbDimm)) {
                mDdr2Fbd = true;
                break;
            }
            if (SameName(type, kDdr3)) {
                mDdr3 = true;
            } else {
                dbgprintf("quenl line %d, found %s, but I was looking for 20\n", __LINE__, type.c_str());
            }
        }
        return;
    }
}

bool TotalMemoryDevice::Is100Product() {
    std::string name = XmlObject(dvmGetSmbiosInfo()).GetXpathValue(kProductNameQuery, "???");
    dbgprintf("quenl line %d, Before Lower Is 100 Product... %s\n", __LINE__, name.c_str());
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    dbgprintf("quenl line %d, Is 100 Product... %s\n", __LINE__, name.c_str());

    auto position = std::string::npos;
    for (const char* model : kHundredSeriesModels) {
        position = FindModel(name, model);
        if (position != std::string::npos) break;
    }
    if (position == std::string::npos) return false;
    const std::string model = name.substr(position);
    if (model.size() <= kModelNumberStart || !std::isdigit(static_cast<unsigned char>(model[kModelNumberStart]))) {
        return false;
    }
    const int number = LeadingNumber(model.substr(kModelNumberStart));
    dbgprintf("quenl line %d, Model Number is %d   \n", __LINE__, number);
    return number >= kHundredSeriesFirst && number <= kHundredSeriesLast;
}

void TotalMemoryDevice::GetEnabledMemorySize(XmlObject& xml) {
    const MemoryController* controller = FindMemoryController();
    dbgprintf("quenl line %d, Memory Controller: 0x%.8X\n", __LINE__, controller ? controller->id : 0u);
    if (controller == nullptr) {
        dbgprintf("quenl line %d, Controller Not found 0.10.1.0: 0x%.8X\n", __LINE__, kHubFunction.Id());
        dbgprintf("quenl line %d, Controller Not found 0.0.0.0: 0x%.8X\n", __LINE__, kHostBridge.Id());
        return;
    }
    const uint64_t megabytes = controller->enabledMB(controller->at);
    xml.AddProperty(memxml::enabledSize, Translate("Enabled System Memory"),
                    strprintf("%llu %s", static_cast<unsigned long long>(megabytes), Translate("Mbytes").c_str()),
                    xafNone);
}
