// The machine's entry in the host's system configuration database: which memory features the
// model has, where its SMBus and memory board controllers sit, where each DIMM's SPD answers,
// and whether a memory board is locked in.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "host/errors.h"
#include "host/hardware.h"
#include "host/parse.h"
#include "host/text.h"
#include "host/xml.h"
#include "memory/dimm_records.h"
#include "memory/mem_device.h"
#include "memory/total_memory_device.h"

namespace {

constexpr char kSystem[] = "SYSTEM";
constexpr char kApparatus[] = "APPARATUS";

// The number of DIMM entries that the database can name.
constexpr int kMaxDimmEntries = 128;

// Base address registers, as byte offsets into the function's configuration space.
constexpr int kBar0 = 0x10;  // the memory board controller's I/O ports
constexpr int kBar4 = 0x20;  // the SMBus controller's I/O ports
constexpr uint32_t kIoBaseMask = 0xFF00;

// A pciid holds the vendor id in its first four characters and the device id in the next four.
constexpr size_t kIdDigits = 4;
constexpr size_t kPciidLength = 2 * kIdDigits;

// Memory board lock register: writing 0 resets its index; each word read gives the next index in
// the high byte and that index's data in the low byte. Index 5 holds one bit per board, set when
// the board is not locked in.
constexpr uint16_t kBoardLockPort = 0xB8;  // from the controller's I/O base
constexpr unsigned int kBoardLockIndex = 5;
constexpr unsigned int kBoardLockBoards = 8;

unsigned int HighByte(uint16_t word) {
    return word >> 8;
}

// How a memory board's lock state is read, as the LED and CARDSINSTALLED apparatus name it.
constexpr int kBoardLockRegister = 1, kScanChain = 2, kCardOnlineBits = 3;

// The scan chain's low byte: a bit per board, set when the board is not available.
constexpr uint16_t kScanChainBoard1Missing = 0x40, kScanChainBoard2Missing = 0x80;

/// A decimal attribute as the database means it: leading digits with an optional sign, kept to
/// eight bits, so that 257 reads 1 and -1 reads 255.
uint8_t DecimalByte(const std::string& text) {
    return static_cast<uint8_t>(std::strtol(text.c_str(), nullptr, 10));
}

/// A hexadecimal attribute, kept to eight bits; raises a KelError on text that is no number.
uint8_t HexByte(const std::string& text) {
    return static_cast<uint8_t>(StringParseUtility::ParseLong(text, 16));
}

std::string KeyPredicate(const std::string& key) {
    return "@key='" + key + "'";
}

XmlObject* FindApparatus(XmlObject& system, const std::string& selector) {
    return system.FindFirstMatch(kApparatus, selector);
}

/// The machine's entry, keyed as the host gives its identity.
XmlObject* FindHostSystem(XmlObject& database) {
    return database.FindFirstMatch(kSystem, KeyPredicate(StringParseUtility::Trim(dvmGetMachineOrProductId(), 0)));
}

struct PciLocation {
    uint8_t bus, device, function;
};

/// The function that the PCI summary lists with these ids; hexadecimal digits in either case.
std::optional<PciLocation> FindPciFunction(const std::string& vendor, const std::string& device) {
    const XmlObject summary(dvmGetPCISummary());
    const XmlObject* function = summary.FindFirstMatch(
        strprintf("structure[$#vendorId='%s' $#deviceId='%s']", vendor.c_str(), device.c_str()), "");
    if (function == nullptr) return std::nullopt;
    return PciLocation{DecimalByte(function->GetProperty("bus")), DecimalByte(function->GetProperty("device")),
                       DecimalByte(function->GetProperty("function"))};
}

/// The I/O base that a base address register holds, or nothing when it cannot be read.
std::optional<uint32_t> ReadIoBase(const PciLocation& at, int bar) {
    try {
        return dvmGetPciConfigDWORD(at.bus, at.device, at.function, bar) & kIoBaseMask;
    } catch (const KelError&) {
        dbgprintf("quenl line %d, Caught error because driver isn't loaded\n", __LINE__);
        return std::nullopt;
    }
}

}  // namespace

std::string TotalMemoryDevice::GetMachineOrProductId() {
    try {
        return strprintf("%X", static_cast<unsigned int>(dvmGetMachineId()));
    } catch (const std::exception& error) {
        dbgprintf("quenl line %d, Couldn't get MachineId, trying ProductId... %s\n", __LINE__, error.what());
    }
    try {
        return dvmGetProductName();
    } catch (const std::exception& error) {
        dbgprintf("quenl line %d, Exception in dvmGetProductId: %s\n", __LINE__, error.what());
    }
    return "0";
}

void TotalMemoryDevice::GetSysCfgInfo() {
    XmlObject database = GetSysCfgObject();
    const std::string predicate = KeyPredicate(GetMachineOrProductId());
    XmlObject* system = database.FindFirstMatch(kSystem, predicate);
    if (system == nullptr) {
        dbgprintf("quenl line %d, Couldn't find '%s' in the list\n", __LINE__, predicate.c_str());
        return;
    }
    dbgprintf("quenl line %d, Found '%s' in the list, setting up other stuff.\n", __LINE__, predicate.c_str());
    GetLedSupport(system);
    GetZelSupport(system);
    GetCardsInstalledSupport(system);
    dbgprintf("quenl line %d, About to get the EccMethod stuff\n", __LINE__);
    GetEccMethod(system);
    // The controllers are driven only by the factory's tests.
    if (dvmIsFactory()) {
        GetMCPSupport(system);
        GetTamselSupport(system);
    }
}

void TotalMemoryDevice::GetLedSupport(XmlObject* system) {
    const XmlObject* led = FindApparatus(*system, "@type='LED'");
    if (led == nullptr) return;
    mLedSupport = true;
    const std::string method = led->GetAttributeValue("method", "");
    mMethod = method.empty() ? kBoardLockRegister : DecimalByte(method);
    const std::string mechanism = led->GetAttributeValue("MemoryLEDmechanism", "");
    if (!mechanism.empty()) mMemoryLEDmechanism = DecimalByte(mechanism);
}

void TotalMemoryDevice::GetZelSupport(XmlObject* system) {
    if (FindApparatus(*system, "@type='ZEL'") != nullptr) mZelSupport = true;
}

void TotalMemoryDevice::GetCardsInstalledSupport(XmlObject* system) {
    const XmlObject* cards = FindApparatus(*system, "@type='CARDSINSTALLED'");
    if (cards == nullptr) return;
    mCardsInstalledSupport = true;
    // Read after the LED apparatus, so that its method wins when both name one.
    const std::string method = cards->GetAttributeValue("method", "1");
    mMethod = method.empty() ? kBoardLockRegister : DecimalByte(method);
}

void TotalMemoryDevice::GetEccMethod(XmlObject* system) {
    mEccSupport = false;
    mEccMethod = 1;
    const XmlObject* ecc = FindApparatus(*system, "@type='ECC'");
    if (ecc == nullptr) return;
    mEccSupport = true;
    const std::string method = ecc->GetAttributeValue("method", "1");
    if (!method.empty()) mEccMethod = DecimalByte(method);
    dbgprintf("quenl line %d, mEccMethod is %d\n", __LINE__, mEccMethod);
}

void TotalMemoryDevice::GetMCPSupport(XmlObject* system) {
    const std::string pciid = system->GetXpathValue("APPARATUS[@type='MCP']/@pciid", "");
    // Too short to hold a vendor id: nothing to look for.
    if (pciid.size() >= kIdDigits) {
        if (const auto at = FindPciFunction(pciid.substr(0, kIdDigits), pciid.substr(kIdDigits, kIdDigits))) {
            mMcpBus = at->bus;
            mMcpDevice = at->device;
            mMcpFunction = at->function;
            const std::optional<uint32_t> ioBase = ReadIoBase(*at, kBar4);
            mMcpPresent = ioBase.has_value();
            if (ioBase) mMcpIoBase = *ioBase;
        }
    }

    // One EEPROM entry per memory device at most, each naming the locator of the DIMM it serves.
    const std::span<MemDevice* const> records = DimmRecords();
    for (unsigned int n = 1; n <= records.size(); ++n) {
        const std::string desc = system->GetXpathValue(strprintf("APPARATUS[@name='EEPROM%u']/@desc", n), "");
        const std::string address = system->GetXpathValue(strprintf("APPARATUS[@name='EEPROM%u']/@device", n), "");
        // An entry without a locator serves no DIMM, not those whose locator the firmware left empty;
        // one without an address leaves the DIMM's as it was.
        if (desc.empty() || address.empty()) continue;
        const uint8_t smbusAddress = HexByte(address);
        for (MemDevice* record : records) {
            if (record->deviceLocator == desc) record->smbusAddress = smbusAddress;
        }
    }
}

void TotalMemoryDevice::GetTamselSupport(XmlObject* system) {
    mTamselPresent = false;
    mTamselIoBase = 0;
    const XmlObject* tamsel = FindApparatus(*system, "@type='TAMSEL'");
    if (tamsel == nullptr) return;
    const std::string pciid = tamsel->GetAttributeValue("pciid", "0");
    if (pciid == "0" || pciid.size() != kPciidLength) return;
    const auto at = FindPciFunction(pciid.substr(0, kIdDigits), pciid.substr(kIdDigits));
    if (!at) return;
    mTamselBus = at->bus;
    mTamselDevice = at->device;
    mTamselFunction = at->function;
    if (const std::optional<uint32_t> ioBase = ReadIoBase(*at, kBar0)) {
        mTamselPresent = true;
        mTamselIoBase = *ioBase;
    }
}

bool TotalMemoryDevice::SysConfUseIPMIForDimmSPDCollection() {
    XmlObject database = dvmGetSysConfXml();
    dbgprintf("quenl line %d, We are in TotalMemoryDevice::SysConfUseIPMIForDimmSPDCollection\n", __LINE__);
    XmlObject* system = FindHostSystem(database);
    if (system == nullptr) return false;
    const XmlObject* ipmi = FindApparatus(*system, "@name='IPMISPD'");
    if (ipmi == nullptr) {
        dbgprintf("quenl line %d, Cannot find IPMISPD\n", __LINE__);
        return false;
    }
    // Version 2 of the management controller's SPD access.
    constexpr uint8_t kEnabled = 1, kVersion = 2;
    if (DecimalByte(ipmi->GetAttributeValue("enable", "")) == kEnabled &&
        DecimalByte(ipmi->GetAttributeValue("version", "")) == kVersion) {
        return true;
    }
    dbgprintf("quenl line %d, Either IPMISPD is not enabled or version is not 2.0\n", __LINE__);
    return false;
}

namespace {

/// Where a DIMM entry says that the DIMM's SPD answers on the management controller's buses.
struct DimmSpdLocation {
    std::string locator;
    uint8_t channel = 0, bus = 0, address = 0;
};

/// The entry's location; nothing when an attribute is missing, each one reported.
std::optional<DimmSpdLocation> ReadDimmEntry(const XmlObject& entry, const std::string& selector) {
    bool complete = true;
    // The locator's line reads "for=", the others "for".
    const auto read = [&](const char* name, const char* forWord = "for") {
        std::string text = entry.GetAttributeValue(name, "");
        if (text.empty()) {
            complete = false;
            dbgprintf("quenl line %d, Missing %s %s %s\n", __LINE__, name, forWord, selector.c_str());
        }
        return text;
    };
    read("type");  // names the kind of SPD access, of which there is one
    DimmSpdLocation location;
    location.locator = read("locatorID", "for=");
    const std::string channel = read("channel");
    const std::string bus = read("bus");
    const std::string address = read("address");
    if (!channel.empty()) location.channel = HexByte(channel);
    if (!bus.empty()) location.bus = HexByte(bus);
    if (!address.empty()) location.address = HexByte(address);
    dbgprintf("quenl line %d, Looking for %s, ch=%02x, bus=%02x, add=%02x\n", __LINE__, location.locator.c_str(),
              unsigned{location.channel}, unsigned{location.bus}, unsigned{location.address});
    if (!complete) {
        dbgprintf("quenl line %d, we bHaveError missing info", __LINE__);
        return std::nullopt;
    }
    return location;
}

/// Gives every record of that locator the location; true when one of them holds a module.
bool LocateDimm(const DimmSpdLocation& location) {
    bool populated = false;
    for (MemDevice* record : DimmRecords()) {
        dbgprintf("quenl line %d, Looking for Match %s:%s\n", __LINE__,
                  StringParseUtility::Trim(record->deviceLocator, 0).c_str(),
                  StringParseUtility::Trim(location.locator, 0).c_str());
        if (record->deviceLocator != location.locator) continue;
        dbgprintf("quenl line %d, Found Match %s\n", __LINE__, record->deviceLocator.c_str());
        record->ipmiChannel = location.channel;
        record->ipmiBus = location.bus;
        record->ipmiAddress = location.address;
        // An empty socket has no SPD to read.
        record->spdAvailable = record->sizeK != 0;
        populated = populated || record->spdAvailable;
    }
    return populated;
}

/// The data of the board lock register's last index, with that index in the high byte.
uint16_t ReadBoardLockStatus(uint16_t port) {
    dvmIoportoutw(port, 0);
    uint16_t word = 0;
    for (unsigned int index = 0; index <= kBoardLockIndex; ++index) {
        word = dvmIoportinw(port);
        if (HighByte(word) != index) {
            dbgprintf("quenl line %d, I was looking for index %x and I got %x", __LINE__, index, HighByte(word));
        }
    }
    dbgprintf("quenl line %d, boardLockStatus was %X\n", __LINE__, static_cast<unsigned int>(word));
    return word;
}

}  // namespace

bool TotalMemoryDevice::GetDimmIPMIDeviceLocatorInfo() {
    XmlObject database = dvmGetSysConfXml();
    dbgprintf("quenl line %d, We are in TotalMemoryDevice::GetDimmIPMIDeviceLocatorInfo\n", __LINE__);
    XmlObject* system = FindHostSystem(database);
    if (!SysConfUseIPMIForDimmSPDCollection() || system == nullptr) return false;
    dbgprintf("quenl line %d, We are using sysconf.xml for MAX_DIMMS=%i\n", __LINE__, kMaxDimmEntries);

    bool located = false;
    // The entries are numbered from 0 without a gap; the first one missing ends them.
    for (int i = 0; i < kMaxDimmEntries; ++i) {
        const std::string selector = strprintf("@name='DIMM%i'", i);
        const XmlObject* entry = FindApparatus(*system, selector);
        if (entry == nullptr) break;
        if (const std::optional<DimmSpdLocation> location = ReadDimmEntry(*entry, selector)) {
            located = LocateDimm(*location) || located;
        }
    }
    return located;
}

bool TotalMemoryDevice::IsBoardLockedAndAvailable(unsigned char board) {
    // Without the controller there is nothing to ask, and every board counts as in place.
    if (!mTamselPresent || mTamselIoBase == 0) return true;
    switch (mMethod) {
        case kBoardLockRegister: {
            const uint16_t status = ReadBoardLockStatus(static_cast<uint16_t>(mTamselIoBase + kBoardLockPort));
            if (HighByte(status) != kBoardLockIndex || board == 0 || board > kBoardLockBoards) return false;
            return (status & (1u << (board - 1))) == 0;
        }
        case kScanChain: {
            ScanChainData scanChain;
            scanChain.GetSCPCIDeviceXml();
            const uint16_t missing = scanChain.parseScanChainDeviceXml(kScanChain);
            if (board == 1) return (missing & kScanChainBoard1Missing) == 0;
            if (board == 2) return (missing & kScanChainBoard2Missing) == 0;
            return false;
        }
        case kCardOnlineBits:
            return board != 0 && mCardOnline.size() >= board && mCardOnline[board - 1];
        default:
            return true;
    }
}
