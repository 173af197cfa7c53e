/*
 * Checks which properties a total-memory device puts into its identification element, in what
 * order and under which conditions of the machine. The fixture sets up a simulated machine with
 * SMBIOS structures, PCI registers, a system configuration and memory records; a case changes a
 * few of these, runs the identification and compares the children of the element it filled. The
 * device under test replaces its SPD collections with markers, so their place among the real
 * properties can be compared without any SPD being read. Most comparisons go through a filter of
 * watched names, so properties outside that set can change without disturbing them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "host/names.h"
#include "host/xml.h"
#include "memory/spd/part_number_list.h"
#include "memory/support/identification_bench.h"
#include "memory/total_memory_device.h"

namespace {

using identification::ChildNames;
using identification::MemoryDevice;
using identification::PropertyValue;
using identification::Smbios;

/// Leaves a marker where the SPD collections would write, so that a case sees whether and when
/// each ran.
class ProbedDevice : public TotalMemoryDevice {
public:
    // The marker goes into the same element as the real properties, so its position shows when the
    // collection ran, and its absence that it did not.
    void GetSPDInfo(XmlObject& xml, const PartNumberList&) override { xml.AddObject(Marker("spdCollection")); }
    void GetMCPSPDInfo(XmlObject& xml, const PartNumberList&) override { xml.AddObject(Marker("smbusSpdCollection")); }
    // Adds nothing to the element, so calls can be seen only through the counter; it reports
    // success each time, so the cases here do not cover a failed query.
    bool GetDimmIPMIDeviceLocatorInfo() override {
        ++locatorQueries;
        return true;
    }

    // Grows over the device's whole life; a case that identifies the same device repeatedly must
    // set it back to zero first.
    int locatorQueries = 0;

private:
    // The children are compared by name, so the marker is recognised by its name attribute and not
    // by its tag.
    static XmlObject Marker(const char* name) {
        XmlObject marker;
        marker.SetTag("probe");
        marker.SetAttribute(xmldef::name, name);
        return marker;
    }
};

// Applies to this machine because the key ABC equals the fixture's machineId, 0xABC. The ECC
// method 2 is what the catalog case expects in mEccMethod, and the pciid joins the vendor 10de and
// device 0264 that the fixture lists on the PCI bus.
constexpr char kSysconf[] =
    "<SYSCONF><SYSTEM key='ABC'><APPARATUS type='ECC' method='2'/><APPARATUS type='MCP' pciid='10de0264'/>"
    "<APPARATUS name='IPMISPD' enable='1' version='2'/></SYSTEM></SYSCONF>";

// A mode of 2 gives a type 208 structure with the value '2', which is reported as "Yes -
// Asymmetric Mode".
std::string ChannelMode(int mode) {
    return "<structure type='208'><property name='ddrDualChannelMemory' value='" + std::to_string(mode) +
           "'/></structure>";
}

// With this product name the enabled size is reported beside the total size; the case with XR1000
// shows the opposite.
constexpr char kHundredSeriesProduct[] =
    "<structure type='1' name='sysInfo'><property name='productName' value='Server XR150'/></structure>";

// GoogleTest builds a new fixture for each test, so a change to the machine ends with its test.
// Inside a loop over cases it stays, and each pass has to set whatever the previous one changed.
class Identification : public identification::Bench {
protected:
    Identification() {
        machine.machineId = 0xABC;
        machine.sysconf = kSysconf;
        machine.smbios = Smbios({"<structure type='7'><property name='installedCacheSize' raw='512'/></structure>",
                                 MemoryDevice("1024", "24", "1"), MemoryDevice("512", "24", "1"), ChannelMode(1),
                                 kHundredSeriesProduct});
        machine.ListPci(0, 0x1F, 3, 0x10DE, 0x0264);
        // Offset 0 holds the vendor in the low half and the device in the high half, so this is
        // vendor 0x8086, device 0x25F0.
        machine.SetPci(0, 0x10, 1, 0, 4, 0x25F08086);
        machine.SetPci(0, 0x10, 1, 0x80, 2, 0x60);
        machine.resilient =
            "<resilientMemory><property name='numberOfCartridges' value='1'/>"
            "<property name='numberOfModules' value='2'/></resilientMemory>";
        // The records are in kilobytes: 1048576 + 524288 = 1572864, and divided by 1024 that is
        // the 1536 Mbytes expected below.
        AddRecord("DIMM 1", 1048576);
        AddRecord("DIMM 2", 524288);
        device.mDescription = "Test all available memory";
        device.Size = "1536 Mbytes";
    }

    // Calls DoID directly on an element that already has its tag. The error case uses ID instead,
    // because it looks at the error child that ends that reply.
    static XmlObject Identify(TotalMemoryDevice& target, bool catalog) {
        XmlObject element;
        element.SetTag(xmldef::device);
        target.DoID(element, catalog);
        return element;
    }
    XmlObject Identify(bool catalog) { return Identify(device, catalog); }

    /// The names of the element's children among those that a case looks at, in their order.
    static std::vector<std::string> Reported(const XmlObject& element) {
        // A property missing from this set is dropped without a failure, so a name must be added
        // here before a case can expect it.
        static const std::set<std::string> kWatched{
            "eccStatus",     "dualInfo1",          "interleaved", "totalRam",    xmldef::resilientMemory,
            "spdCollection", "smbusSpdCollection", "Size",        "enabledSize", "zelConfigurationSupport"};
        std::vector<std::string> names = ChildNames(element);
        std::erase_if(names, [](const std::string& name) { return kWatched.count(name) == 0; });
        return names;
    }

    ProbedDevice device;
};

TEST_F(Identification, CatalogDescribesAMachineInGeneral) {
    // The fixture has filled both texts; emptied, they let the case tell an attribute that is
    // present but empty from a missing one, which would read "absent".
    device.mDescription.clear();
    device.Size.clear();
    const XmlObject element = Identify(true);
    EXPECT_EQ(element.GetAttributeValue(xmldef::description, "absent"), "");
    EXPECT_EQ(element.GetAttributeValue(xmldef::value, "absent"), "");
    EXPECT_EQ(element.GetAttributeValue(xmldef::caption, ""), "Total memory");
    // Nothing of this machine's memory, only the tests on offer that the other cases look into.
    EXPECT_EQ(ChildNames(element),
              (std::vector<std::string>{"addressTest", "randomAddressTest", "readTest", "marchTest", "noiseTest",
                                        "walkTest", "eccTest", "zelolsTest", "zelmirrorTest", "zelraidTest",
                                        "membistTest", "SetdimmspdinfoTest", "BitErrorTest", "DimmTemperatureTest"}));
    // The system configuration and the memory type are still the machine's.
    EXPECT_EQ(device.mEccMethod, 2);
    EXPECT_TRUE(device.mDdr3);
    // The cache size is that of the catalog's empty SMBIOS.
    EXPECT_EQ(device.mMaxCacheSize, 4096u);
    EXPECT_EQ(device.locatorQueries, 0);
}

TEST_F(Identification, ReportsTheMemorySystemInItsOrder) {
    machine.factory = true;
    machine.health = true;
    component.eccMemory = true;
    const XmlObject element = Identify(false);
    EXPECT_EQ(element.GetAttributeValue(xmldef::description, ""), "Test all available memory");
    EXPECT_EQ(element.GetAttributeValue(xmldef::value, ""), "1536 Mbytes");
    EXPECT_EQ(element.GetAttributeValue(xmldef::caption, ""), device.GetCaption());
    // The cache structure's raw 512 is in kilobytes: 512 * 1024 = 524288 bytes.
    EXPECT_EQ(device.mMaxCacheSize, 524288u);
    EXPECT_EQ(Reported(element),
              (std::vector<std::string>{"eccStatus", "dualInfo1", "interleaved", "totalRam", xmldef::resilientMemory,
                                        "spdCollection", "smbusSpdCollection", "Size", "enabledSize",
                                        "zelConfigurationSupport"}));
    EXPECT_EQ(PropertyValue(element, "eccStatus"), "Yes");
    EXPECT_EQ(PropertyValue(element, "dualInfo1"), "Yes - Interleaved Mode");
    EXPECT_EQ(PropertyValue(element, "interleaved"), "Yes");
    EXPECT_EQ(PropertyValue(element, "Size"), "1536 Mbytes");
    EXPECT_EQ(PropertyValue(element, "enabledSize"), "1536 Mbytes");
}

// Modes other than 1 and 2 read as "No", while tables without the structure give no property. The
// interleaved property does not follow the mode: it stays "No" even for mode 1.
TEST_F(Identification, DualChannelModeNamesItsKind) {
    const struct {
        std::vector<std::string> structures;
        const char* mode;  // null: no property
    } cases[] = {
        {{ChannelMode(0)}, "No"},
        {{ChannelMode(1)}, "Yes - Interleaved Mode"},
        {{ChannelMode(2)}, "Yes - Asymmetric Mode"},
        {{ChannelMode(3)}, "No"},
        {{ChannelMode(255)}, "No"},
        {{}, nullptr},
    };
    for (const auto& each : cases) {
        machine.smbios = Smbios(each.structures);
        const XmlObject element = Identify(false);
        const std::vector<std::string> names = ChildNames(element);
        // An absent property also reads as an empty string, so the count is what proves that it
        // was left out.
        EXPECT_EQ(std::count(names.begin(), names.end(), "dualInfo1"), each.mode ? 1 : 0);
        EXPECT_EQ(PropertyValue(element, "dualInfo1"), each.mode ? each.mode : "");
        EXPECT_EQ(PropertyValue(element, "interleaved"), "No");
        EXPECT_EQ(PropertyValue(element, "eccStatus"), "No");
    }
}

// Online outside the factory, totalRam stands without the sizes; offline the sizes replace it;
// online in the factory both appear.
TEST_F(Identification, TotalSizeIsReportedInTheFactoryOrOffline) {
    const struct {
        bool factory, online;
        std::vector<std::string> reported;
    } cases[] = {
        {false, true, {"eccStatus", "dualInfo1", "interleaved", "totalRam"}},
        {true,
         true,
         {"eccStatus", "dualInfo1", "interleaved", "totalRam", "smbusSpdCollection", "Size", "enabledSize",
          "zelConfigurationSupport"}},
        {false, false, {"eccStatus", "dualInfo1", "interleaved", "Size", "enabledSize"}},
    };
    for (const auto& each : cases) {
        machine.factory = each.factory;
        machine.online = each.online;
        // Each identification is of a new device, as each id command makes one.
        ProbedDevice fresh;
        const XmlObject element = Identify(fresh, false);
        EXPECT_EQ(Reported(element), each.reported) << each.factory << each.online;
        // The expected value follows from the expected names, so the table need not repeat the
        // size. The new device is given no size by the test, unlike the fixture's own.
        const bool sized = std::count(each.reported.begin(), each.reported.end(), "Size") != 0;
        EXPECT_EQ(PropertyValue(element, "Size"), sized ? "1536 Mbytes" : "");
    }
}

// XR1000 begins with the same "XR1" as XR150, so matching on that prefix alone would fail here.
// Replacing the tables also removes the type 208 structure, which is why dualInfo1 is gone too.
TEST_F(Identification, EnabledSizeOnlyForTheHundredSeries) {
    machine.online = false;
    machine.smbios =
        Smbios({"<structure type='1' name='sysInfo'><property name='productName' "
                "value='Server XR1000'/></structure>"});
    EXPECT_EQ(Reported(Identify(false)), (std::vector<std::string>{"eccStatus", "interleaved", "Size"}));
}

// The collection runs when health is set, or when the configuration's switch and ipmi are both
// set. The locator is queried only in the latter case, even if health is set as well: the second
// row expects one query, the third and fourth none.
TEST_F(Identification, SpdIsCollectedThroughTheManagementControllerOrTheDriver) {
    const struct {
        bool ipmiSwitch, ipmi, health;
        std::vector<std::string> reported;
        int locatorQueries;
    } cases[] = {
        {true, true, false, {xmldef::resilientMemory, "spdCollection"}, 1},
        {true, true, true, {xmldef::resilientMemory, "spdCollection"}, 1},
        {false, true, true, {xmldef::resilientMemory, "spdCollection"}, 0},
        {true, false, true, {xmldef::resilientMemory, "spdCollection"}, 0},
        {true, false, false, {}, 0},
        {false, false, false, {}, 0},
    };
    for (const auto& each : cases) {
        machine.sysconf = each.ipmiSwitch ? kSysconf : "";
        machine.ipmi = each.ipmi;
        machine.health = each.health;
        device.locatorQueries = 0;
        std::vector<std::string> reported = Reported(Identify(false));
        // Only the two names that depend on these switches are kept, so the table need not list
        // the properties that appear in every row.
        std::erase_if(reported, [](const std::string& name) {
            return name != xmldef::resilientMemory && name != "spdCollection";
        });
        EXPECT_EQ(reported, each.reported) << each.ipmiSwitch << each.ipmi << each.health;
        EXPECT_EQ(device.locatorQueries, each.locatorQueries) << each.ipmiSwitch << each.ipmi << each.health;
    }
}

TEST_F(Identification, AnErrorKeepsWhatWasFoundBeforeIt) {
    machine.health = true;
    // The element is never closed, so it cannot be parsed. Health is set so that the
    // identification gets as far as reading it.
    machine.resilient = "<resilientMemory>";
    const XmlObject element(device.ID(false));
    const std::vector<std::string> names = ChildNames(element);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), xmldef::error);
    // The list stops just before resilientMemory, where the error arose, and nothing that normally
    // follows is reported. The error child itself is not a watched name, so it is checked
    // separately as the last child.
    EXPECT_EQ(Reported(element), (std::vector<std::string>{"eccStatus", "dualInfo1", "interleaved", "totalRam"}));
}

}  // namespace
