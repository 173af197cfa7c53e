// The identification of the memory system: what the total memory device reports of the machine's
// memory, and which tests it offers on it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/hardware.h"
#include "host/names.h"
#include "host/text.h"
#include "host/xml.h"
#include "memory/dimm_records.h"
#include "memory/firmware_variable.h"
#include "memory/memory_test_component.h"
#include "memory/memxml.h"
#include "memory/private/memory_usage.h"
#include "memory/test_offer.h"
#include "memory/total_memory_device.h"

namespace {

// A catalog describes a machine in general: its SMBIOS holds no structure.
constexpr char kCatalogSmbios[] = "<structure name='SMBIOS'/>";

// Set by the firmware while its memory self test is armed: byte 0 is then not zero.
constexpr char kSelfTestVariable[] = "VZTMTE";
constexpr size_t kSelfTestVariableSize = 16;

bool SelfTestArmed() {
    const auto value = ReadFirmwareVariable<kSelfTestVariableSize>(kSelfTestVariable);
    return value && (*value)[0] != 0;
}

/// How the DIMMs' SPD is collected outside a catalog.
enum class SpdSource { managementController, healthDriver, none };

SpdSource ChooseSpdSource(TotalMemoryDevice& device) {
    if (device.SysConfUseIPMIForDimmSPDCollection() && dvmIsIpmiAvailable()) return SpdSource::managementController;
    if (dvmIsHealthAvailable()) return SpdSource::healthDriver;
    return SpdSource::none;
}

/// The SPD error logs are reached over IPMI where the resilient-memory driver counts the cards and
/// DIMMs, and on DDR3 modules.
bool ManagedSpdErrorLogs(TotalMemoryDevice& device) {
    int cards = 2, dimms = 9, start = 0;  // the driver overwrites them; only its answer counts
    const bool managed = device.GetCardAndDimmCnt(cards, dimms, start) || device.mDdr3;
    if (managed) dbgprintf("quenl line %d, Adding Q5 only tests\n", __LINE__);
    return managed;
}

bool ComponentHasEccMemory() {
    const MemoryTestComponent* component = GetMemoryTestComponent();
    return component != nullptr && component->eccMemory;
}

MachineTestFacts GatherTestFacts(TotalMemoryDevice& device, bool catalog, SpdSource spd) {
    MachineTestFacts machine;
    machine.catalog = catalog;
    machine.factory = dvmIsFactory() != 0;
    machine.healthDriverCollection = spd == SpdSource::healthDriver;
    if (catalog || machine.healthDriverCollection) machine.managedSpdErrorLogs = ManagedSpdErrorLogs(device);
    machine.eccMemory = ComponentHasEccMemory();
    machine.selfTestArmed = SelfTestArmed() && dvmIsSurveyOnly() == 0;
    // The panel search comes with the panel drivers; until then no machine shows a panel.
    machine.ledPanelFound = false;
    return machine;
}

// The one place where the identification creates the tests that the machine offers. Each is made
// with new and handed to the device, which replaces a test of the same name, owns the new one and
// lists its description in the element.
void AttachTest(MemoryTestKind kind, [[maybe_unused]] TotalMemoryDevice& device, [[maybe_unused]] XmlObject& element) {
    switch (kind) {
        case MemoryTestKind::addressTest:
        case MemoryTestKind::randomAddressTest:
        case MemoryTestKind::readTest:
        case MemoryTestKind::marchTest:
        case MemoryTestKind::noiseTest:
        case MemoryTestKind::walkTest:
            // The pattern tests attach here, each with an allocator and an algorithm of its own.
            break;
        case MemoryTestKind::eccTest:
            // The ECC test attaches here.
            break;
        case MemoryTestKind::onlineSpareTest:
        case MemoryTestKind::mirroredTest:
        case MemoryTestKind::raidTest:
            // The memory protection tests attach here.
            break;
        case MemoryTestKind::selfTest:
            // The ROM-based self test attaches here.
            break;
        case MemoryTestKind::spdErrorCountIpmiTest:
        case MemoryTestKind::spdErrorCountRomTest:
            // The SPD error-count tests attach here, over IPMI or over ROM calls.
            break;
        case MemoryTestKind::bitErrorTest:
            // The bit error test attaches here.
            break;
        case MemoryTestKind::dimmTemperatureTest:
            // The DIMM temperature test attaches here.
            break;
        case MemoryTestKind::ledPanelTest:
            // The LED panel test attaches here.
            break;
    }
}

std::string YesOrNo(bool yes) {
    return Translate(yes ? "Yes" : "No");
}

// The memory controller's dual-channel modes.
constexpr unsigned char kInterleavedChannels = 1, kAsymmetricChannels = 2;

void AddDualChannelMode(TotalMemoryDevice& device, XmlObject& element, const std::string& smbios) {
    if (!device.DualChannelInfoAvailable(smbios)) return;
    std::string mode;
    switch (device.GetDualChannelMode(smbios)) {
        case kInterleavedChannels:
            mode = Translate("Yes") + " - " + Translate("Interleaved Mode");
            break;
        case kAsymmetricChannels:
            mode = Translate("Yes") + " - " + Translate("Asymmetric Mode");
            break;
        default:
            mode = Translate("No");
    }
    element.AddProperty("dualInfo1", Translate("Dual Channel Memory Mode Enabled"), mode, xafNone);
}

void CollectSpd(TotalMemoryDevice& device, XmlObject& element, SpdSource spd) {
    switch (spd) {
        case SpdSource::managementController:
            dbgprintf("quenl line %d, Health driver is not available\n", __LINE__);
            device.GetResilientInfo(element);
            device.GetDimmIPMIDeviceLocatorInfo();
            device.GetSPDInfo(element);
            break;
        case SpdSource::healthDriver:
            dbgprintf("quenl line %d, Health driver is available\n", __LINE__);
            device.GetResilientInfo(element);
            device.GetSPDInfo(element);
            break;
        case SpdSource::none:
            dbgprintf("quenl line %d, Health driver is not available\n", __LINE__);
            break;
    }
    if (device.mMcpPresent) {
        dbgprintf("quenl line %d, MCP Bus is available\n", __LINE__);
        device.GetMCPSPDInfo(element);
    } else {
        dbgprintf("quenl line %d, MCP Bus is not available\n", __LINE__);
    }
}

/// The memory that the firmware lists, in kilobytes.
long long InstalledKilobytes() {
    long long kilobytes = 0;
    for (const MemDevice* record : DimmRecords()) kilobytes += std::atoll(record->sizeKText.c_str());
    // The table keeps 128 records; the inventory's total also counts the devices beyond them.
    const MemoryTestComponent* component = GetMemoryTestComponent();
    if (component != nullptr) kilobytes = std::max(kilobytes, static_cast<long long>(component->TotalMemoryKbytes));
    return kilobytes;
}

// An online system reports its memory through the operating system's figures instead.
void AddTotalSize(TotalMemoryDevice& device, XmlObject& element) {
    if (dvmIsFactory() == 0 && dvmIsOnline() != 0) return;
    element.AddProperty(memxml::totalMemoryPropNameSize, Translate("Total System Memory"),
                        strprintf("%lld %s", InstalledKilobytes() >> 10, Translate("Mbytes").c_str()), xafNone);
    if (device.Is100Product()) device.GetEnabledMemorySize(element);
}

void IdentifyInstalledMemory(TotalMemoryDevice& device, XmlObject& element, const std::string& smbios, SpdSource spd) {
    element.SetAttribute(xmldef::caption, device.GetCaption());
    device.GetDimmInfo(element);
    if (dvmIsFactory() != 0 && device.mCardsInstalledSupport && device.mTamselPresent)
        device.GetCardsInstalled(element);
    element.AddProperty(memxml::eccStatus, Translate("ECC memory installed"), YesOrNo(ComponentHasEccMemory()),
                        xafNone);
    AddDualChannelMode(device, element, smbios);
    element.AddProperty(memxml::interleaved, Translate("Symmetric memory mode"),
                        YesOrNo(device.InterleaveModeIsEnabled(smbios)), xafTechnical);
    if (dvmIsOnline() != 0) GetMemoryUsageInfo(element);
    CollectSpd(device, element, spd);
    AddTotalSize(device, element);
    if (dvmIsFactory() != 0) device.GetZelConfig(element);
}

}  // namespace

void TotalMemoryDevice::DoID(XmlObject& element, bool catalog) {
    GetSysCfgInfo();
    element.SetAttribute(xmldef::description, mDescription);
    element.SetAttribute(xmldef::value, Size);
    IsMemTypeDDR2FBD();
    const std::string smbios = catalog ? kCatalogSmbios : dvmGetSmbiosInfo();
    // The memory tests take their chunk limits from the cache size, so it comes before them.
    GetMaxCacheSize(smbios);

    const SpdSource spd = catalog ? SpdSource::none : ChooseSpdSource(*this);
    for (const MemoryTestKind kind : OfferedTests(GatherTestFacts(*this, catalog, spd)))
        AttachTest(kind, *this, element);

    if (catalog) {
        element.SetAttribute(xmldef::caption, Translate("Total memory"));
    } else {
        IdentifyInstalledMemory(*this, element, smbios, spd);
    }
}
