/*
 * Checks the rules for device names, the default texts, lookup in a component, copying, and the
 * XML lists of properties and interfaces. The naming rule depends on the process-wide
 * pTestComponent: with a component in place a MinimalDevice takes a free number among the adopted
 * devices, without one it loses its trailing digits. SearchDevice keeps its name as given, so the
 * tests use it to fill a component with exact names.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "framework/component_fixture.h"
#include "framework/support/minimal_device.h"
#include "framework/test.h"

namespace {

using DeviceNaming = ComponentTest;

// Trailing digits of the given name are dropped before numbering, so memory7 with memory0 held
// becomes memory1, not memory8. A name that is nothing but digits keeps them as its stem: 123
// becomes 1230.
TEST_F(DeviceNaming, GivesEachDeviceTheSmallestFreeNumberOfItsStem) {
    const struct {
        std::vector<const char*> held;
        const char* given;
        const char* named;
    } cases[] = {
        {{}, "memory", "memory0"},
        {{"memory0"}, "memory", "memory1"},
        {{"memory0"}, "memory7", "memory1"},
        {{"memory1"}, "memory", "memory0"},
        {{"memory0", "memory1", "disk0"}, "memory", "memory2"},
        {{}, "123", "1230"},
        {{}, "", "0"},
        {{}, "dimm 4a", "dimm 4a0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // Without this, devices adopted for one row would still occupy their numbers in the next.
        component.PurgeDevices();
        for (const char* name : c.held) ASSERT_TRUE(component.Adopt(new SearchDevice(name)));
        EXPECT_EQ(MinimalDevice(c.given).GetName(), c.named);
    }
}

TEST_F(DeviceNaming, DropsTrailingDigitsOnlyOutsideAComponent) {
    // The fixture's component still exists; clearing the pointer alone changes the rule.
    pTestComponent = nullptr;
    EXPECT_EQ(MinimalDevice("memory5").GetName(), "memory");
    EXPECT_EQ(MinimalDevice("123").GetName(), "123");
    EXPECT_EQ(SearchDevice("memory5").GetName(), "memory5");
}

TEST(DeviceTexts, ANamedDeviceSaysDeviceWhereTheUnnamedOneSaysNothing) {
    const SearchDevice named("bus"), unnamed;
    EXPECT_EQ(named.GetCaption(), "Device");
    EXPECT_EQ(named.GetDescription(), "Device");
    EXPECT_EQ(unnamed.GetCaption(), "");
    EXPECT_EQ(unnamed.GetDescription(), "");
}

using DeviceLookup = ComponentTest;

TEST_F(DeviceLookup, FindsAndOrdersDevicesByNaturalOrderOfTheirNames) {
    // Plain string comparison would give dimm10, dimm2, dimm9.
    for (const char* name : {"dimm10", "dimm9", "dimm2"}) ASSERT_TRUE(component.Adopt(new SearchDevice(name)));
    std::vector<std::string> order;
    for (auto device = component.BeginDevices(); device != component.EndDevices(); ++device)
        order.push_back((*device)->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{"dimm2", "dimm9", "dimm10"}));

    // Leading zeros make no difference to the order, so they name the same device.
    EXPECT_EQ(component.FindDevice("dimm09")->GetName(), "dimm9");
    // Equal to dimm10, which the component already holds, so the adoption is refused.
    EXPECT_FALSE(component.Adopt(new SearchDevice("dimm010")));
    EXPECT_EQ(component.FindDevice("Dimm9"), nullptr);
    EXPECT_EQ(component.FindDevice("dimm"), nullptr);
}

using DeviceCopy = ComponentTest;

TEST_F(DeviceCopy, OwnsCopiesOfTheTestsAndDiagnosesButNoProperties) {
    Device& source = Identify();
    source.AddProperty(new Property("serial", "Serial", "7"));
    source.AddInterface("bus0", "Bus", "The memory bus", child);
    std::unique_ptr<Device> copy(static_cast<Device*>(source.CreateCopy()));

    EXPECT_EQ(copy->GetName(), "minimal0");
    ASSERT_NE(copy->FindTest("minimalTest"), nullptr);
    EXPECT_NE(copy->FindTest("minimalTest"), source.FindTest("minimalTest"));
    EXPECT_NE(copy->FindDiagnosis("minimalDiagnosis"), source.FindDiagnosis("minimalDiagnosis"));
    XmlObject listed;
    copy->AddPropertyListToXml(listed);
    copy->AddInterfaceListToXml(listed);
    // The one child is the interface; the property stayed behind.
    ASSERT_EQ(listed.Children().size(), 1u);
    EXPECT_EQ(listed.Children()[0].GetTag(), xmldef::interface_x);

    // Destroying the copy first shows that the source's test does not depend on it; a shared test
    // would be gone by the next line.
    copy.reset();
    EXPECT_EQ(source.FindTest("minimalTest")->GetName(), "minimalTest");
}

TEST(DeviceXml, ListsInterfacesWithTheirRolesAndPropertiesInOrder) {
    SearchDevice device("bus");
    device.AddInterface("a", "A", "first", parent);
    device.AddInterface("b", "B", "second", child);
    device.AddInterface("c", "C", "third", sibling);
    // A value outside the three named roles leaves out the role attribute but still lists the
    // interface.
    device.AddInterface("d", "D", "fourth", static_cast<InterfaceRole>(3));
    device.AddProperty(new Property("speed", "Speed", "800"));
    XmlObject element;
    device.AddPropertyListToXml(element);
    device.AddInterfaceListToXml(element);
    EXPECT_EQ(element.GetXmlString(),
              "<property name=\"speed\" caption=\"Speed\" value=\"800\"/>"
              "<interface name=\"a\" caption=\"A\" description=\"first\" role=\"parent\"/>"
              "<interface name=\"b\" caption=\"B\" description=\"second\" role=\"child\"/>"
              "<interface name=\"c\" caption=\"C\" description=\"third\" role=\"sibling\"/>"
              "<interface name=\"d\" caption=\"D\" description=\"fourth\"/>");
}

TEST(DeviceXml, NamesItsClassDeviceUnlessOverridden) {
    struct Named : SearchDevice {
        Named() : SearchDevice("bus") { SetClassName("memoryDevice"); }
    };
    EXPECT_STREQ(SearchDevice("bus").GetClassName(), "device");
    EXPECT_STREQ(Named().GetClassName(), "memoryDevice");
}

}  // namespace
