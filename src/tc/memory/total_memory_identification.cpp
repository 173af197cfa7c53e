// The identification of the memory system: what the total memory device reports of the machine's
// memory, and which tests it offers on it.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "host/hardware.h"
#include "host/names.h"
#include "host/text.h"
#include "host/xml.h"
#include "memory/bit_error_test.h"
#include "memory/dimm/dimm_temperature_test.h"
#include "memory/dimm/mem_bist_test.h"
#include "memory/dimm/memory_led_panel.h"
#include "memory/dimm/memory_led_panel_test.h"
#include "memory/dimm/set_dimm_spd_info_test.h"
#include "memory/dimm/set_dimm_spd_info_test_ipmi.h"
#include "memory/dimm_records.h"
#include "memory/ecc_test.h"
#include "memory/firmware_variable.h"
#include "memory/memory_test_component.h"
#include "memory/memxml.h"
#include "memory/private/address_algorithm.h"
#include "memory/private/linux_user_space_allocator.h"
#include "memory/private/logged_memory_errors.h"
#include "memory/private/march_algorithm.h"
#include "memory/private/memory_test_framework.h"
#include "memory/private/memory_usage.h"
#include "memory/private/noise_algorithm.h"
#include "memory/private/random_address_algorithm.h"
#include "memory/private/sequential_read_algorithm.h"
#include "memory/private/walk_algorithm.h"
#include "memory/protection/zel_mirror_test.h"
#include "memory/protection/zel_ols_test.h"
#include "memory/protection/zel_raid_test.h"
#include "memory/spd/part_number_list.h"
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

// The facts known before anything is reported; those of the SPD error logs follow as the
// identification reaches them.
MachineTestFacts GatherTestFacts(bool catalog) {
    MachineTestFacts machine;
    machine.catalog = catalog;
    machine.factory = dvmIsFactory() != 0;
    machine.eccMemory = ComponentHasEccMemory();
    machine.selfTestArmed = SelfTestArmed() && dvmIsSurveyOnly() == 0;
    if (!catalog) {
        machine.memoryErrorsSeen = MemoryErrorsCanBeSeen();
        machine.eventLog = dvmIsIpmiAvailable();
    }
    return machine;
}

// The panels are looked for in factory mode only, last of all, and given back unswitched.
bool LedPanelFound(const MachineTestFacts& machine) {
    return machine.factory && !MemoryLedPanel::FindMemoryLedPanels().empty();
}

/// A pattern test: the memory test driver with an algorithm of its kind.
struct PatternTest {
    MemoryTestKind kind;
    const char* name;
    const char* caption;
    const char* description;
    TestAlgorithm* (*newAlgorithm)();
};

template <class Algorithm>
TestAlgorithm* NewAlgorithm() {
    return new Algorithm;
}

const PatternTest kPatternTests[] = {
    {MemoryTestKind::addressTest, memxml::addressTest, "Address test",
     "This test verifies the integrity of the address busses.", &NewAlgorithm<AddressAlgorithm>},
    {MemoryTestKind::randomAddressTest, memxml::randomAddressTest, "Random address test",
     "This test writes random data at random addresses and then verifies the data.",
     &NewAlgorithm<RandomAddressAlgorithm>},
    {MemoryTestKind::readTest, memxml::readTest, "Read test", "This test scans all available memory.",
     &NewAlgorithm<SequentialReadAlgorithm>},
    {MemoryTestKind::marchTest, memxml::marchTest, "March test",
     "This test detects transition faults, coupling faults and linked coupling faults.", &NewAlgorithm<MarchAlgorithm>},
    {MemoryTestKind::noiseTest, memxml::noiseTest, "Noise test",
     "This test verifies the transition capability of the address and data busses.", &NewAlgorithm<NoiseAlgorithm>},
    {MemoryTestKind::walkTest, memxml::walkTest, "Walk test", "This test verifies the integrity of the data busses.",
     &NewAlgorithm<WalkAlgorithm>},
};

// Each pattern test has an allocator and an algorithm of its own.
void AttachPatternTest(MemoryTestKind kind, TotalMemoryDevice& device, XmlObject& element) {
    for (const PatternTest& test : kPatternTests) {
        if (test.kind != kind) continue;
        device.AddTestAndId(new MemoryTestFramework(test.name, Translate(test.caption), Translate(test.description),
                                                    &device, new LinuxUserSpaceAllocator, test.newAlgorithm()),
                            element);
    }
}

// The one place where the identification creates the tests that the machine offers. Each is made
// with new and handed to the device, which replaces a test of the same name, owns the new one and
// lists its description in the element.
void AttachTest(MemoryTestKind kind, TotalMemoryDevice& device, XmlObject& element) {
    switch (kind) {
        case MemoryTestKind::addressTest:
        case MemoryTestKind::randomAddressTest:
        case MemoryTestKind::readTest:
        case MemoryTestKind::marchTest:
        case MemoryTestKind::noiseTest:
        case MemoryTestKind::walkTest:
            AttachPatternTest(kind, device, element);
            break;
        case MemoryTestKind::eccTest:
            device.AddTestAndId(new EccTest(&device), element);
            break;
        case MemoryTestKind::onlineSpareTest:
            device.AddTestAndId(new ZelOlsTest(&device), element);
            break;
        case MemoryTestKind::mirroredTest:
            device.AddTestAndId(new ZelMirrorTest(&device), element);
            break;
        case MemoryTestKind::raidTest:
            device.AddTestAndId(new ZelRaidTest(&device), element);
            break;
        case MemoryTestKind::selfTest:
            device.AddTestAndId(new MemBistTest(&device), element);
            break;
        case MemoryTestKind::spdErrorCountIpmiTest:
            device.AddTestAndId(new SetDimmSPDInfoTestIpmi(&device), element);
            break;
        case MemoryTestKind::spdErrorCountRomTest:
            device.AddTestAndId(new SetDimmSPDInfoTest(&device), element);
            break;
        case MemoryTestKind::bitErrorTest:
            device.AddTestAndId(new BitErrorTest(&device), element);
            break;
        case MemoryTestKind::dimmTemperatureTest:
            device.AddTestAndId(new DimmTemperatureTest(&device), element);
            break;
        case MemoryTestKind::ledPanelTest:
            device.AddTestAndId(new MemoryLedPanelTest(&device), element);
            dbgprintf("quenl line %d, MemoryLedPanelTest created.\n", __LINE__);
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

void AttachStage(OfferStage stage, const MachineTestFacts& machine, TotalMemoryDevice& device, XmlObject& element) {
    for (const MemoryTestKind kind : OfferedTests(stage, machine)) AttachTest(kind, device, element);
}

// The SPD through the management controller or the resilient-memory driver, and after it the
// tests of the SPD error logs that the driver's collection allows.
void CollectSpd(TotalMemoryDevice& device, XmlObject& element, MachineTestFacts& machine,
                const PartNumberList& spareParts) {
    switch (ChooseSpdSource(device)) {
        case SpdSource::managementController:
            dbgprintf("quenl line %d, Health driver is not available\n", __LINE__);
            device.GetResilientInfo(element);
            device.GetDimmIPMIDeviceLocatorInfo();
            device.GetSPDInfo(element, spareParts);
            break;
        case SpdSource::healthDriver:
            dbgprintf("quenl line %d, Health driver is available\n", __LINE__);
            device.GetResilientInfo(element);
            device.GetSPDInfo(element, spareParts);
            machine.healthDriverCollection = true;
            machine.managedSpdErrorLogs = ManagedSpdErrorLogs(device);
            break;
        case SpdSource::none:
            dbgprintf("quenl line %d, Health driver is not available\n", __LINE__);
            break;
    }
    AttachStage(OfferStage::spdCollection, machine, device, element);
}

void CollectSmbusSpd(TotalMemoryDevice& device, XmlObject& element, const PartNumberList& spareParts) {
    if (device.mMcpPresent) {
        dbgprintf("quenl line %d, MCP Bus is available\n", __LINE__);
        device.GetMCPSPDInfo(element, spareParts);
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

void IdentifyInstalledMemory(TotalMemoryDevice& device, XmlObject& element, const std::string& smbios,
                             MachineTestFacts& machine) {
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
    // The spare-part list is read when the first module is looked up, and serves the rest.
    const PartNumberList spareParts;
    CollectSpd(device, element, machine, spareParts);
    CollectSmbusSpd(device, element, spareParts);
    AddTotalSize(device, element);
    if (dvmIsFactory() != 0) device.GetZelConfig(element);
    AttachStage(OfferStage::installedMemory, machine, device, element);
}

}  // namespace

// Each test's description stands in the element where the step that offers it comes, so that
// an error leaves the tests of the steps before it and none of those after.
void TotalMemoryDevice::DoID(XmlObject& element, bool catalog) {
    GetSysCfgInfo();
    element.SetAttribute(xmldef::description, mDescription);
    element.SetAttribute(xmldef::value, Size);
    IsMemTypeDDR2FBD();
    MachineTestFacts machine = GatherTestFacts(catalog);
    const std::string smbios = catalog ? kCatalogSmbios : dvmGetSmbiosInfo();
    // The memory tests take their chunk limits from the cache size, so it comes before them.
    GetMaxCacheSize(smbios);
    AttachStage(OfferStage::opening, machine, *this, element);

    if (catalog) {
        element.SetAttribute(xmldef::caption, Translate("Total memory"));
        machine.managedSpdErrorLogs = ManagedSpdErrorLogs(*this);
        AttachStage(OfferStage::catalog, machine, *this, element);
    } else {
        IdentifyInstalledMemory(*this, element, smbios, machine);
    }
    machine.ledPanelFound = LedPanelFound(machine);
    AttachStage(OfferStage::closing, machine, *this, element);
}
