/*
 * Checks how the memory component turns SMBIOS tables into its own device records and totals. Each
 * test describes arrays, devices, address mappings and SPD locations in a MemoryTables object,
 * installs a machine made from them and lets GetMemoryInfoFromSMBIOS read it. The expectations
 * then look at the component's public fields. Records follow the order in which the devices were
 * added, with those of other arrays left out, so an index into pMemDevices can differ from a
 * device's place in the tables.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "memory/memory_test_component.h"
#include "memory/support/memory_machine.h"

namespace {

using memory_test::InstalledMachine;
using memory_test::MemoryMachine;
using memory_test::MemoryTables;

constexpr uint16_t kArray = 0x1000, kVideoArray = 0x1001;
constexpr uint64_t kGiB = uint64_t{1024} * 1024;  // in kilobytes

// The component's inventory of the tables, taken on a machine that has them.
std::unique_ptr<MemoryTestComponent> Inventory(const MemoryTables& tables) {
    // The machine is installed for the length of this function, so what the tests read afterwards
    // must be held by the component itself.
    const InstalledMachine machine(std::make_unique<MemoryMachine>(tables.Xml()));
    auto component = std::make_unique<MemoryTestComponent>();
    component->GetMemoryInfoFromSMBIOS();
    return component;
}

std::vector<uint64_t> Sizes(const MemoryTestComponent& component) {
    std::vector<uint64_t> sizes;
    sizes.reserve(component.MemDeviceCount);
    // Bounded by the count and not by the size of the table, whose unused slots are null.
    for (int i = 0; i < component.MemDeviceCount; ++i) sizes.push_back(component.pMemDevices[i]->sizeK);
    return sizes;
}

TEST(SmbiosInventory, KeepsTheDevicesOfSystemMemoryAndTotalsTheirSizes) {
    MemoryTables tables;
    tables.Array(kArray).Array(kVideoArray, memory_test::kVideoMemory);
    // Sizes are in megabytes unless bit 15 is set, so 2048 becomes 2048 * 1024 = 2097152
    // kilobytes.
    tables.Device({.locator = "DIMM 1", .size = 2048});
    tables.Device({.locator = "DIMM 2", .size = 0});
    tables.Device({.array = kVideoArray, .locator = "VRAM", .size = 512});
    tables.Device({.locator = "DIMM 3", .size = 0x8000 | 512});  // kilobytes
    tables.Device({.locator = "DIMM 4", .size = 0});

    const auto component = Inventory(tables);
    // The video device has no record, which moves DIMM 3 up to index 2, while the empty sockets
    // keep theirs with size 0.
    EXPECT_EQ(Sizes(*component), (std::vector<uint64_t>{2 * kGiB, 0, 512, 0}));
    EXPECT_EQ(component->TotalMemoryKbytes, 2 * kGiB + 512);
    // The total is 2097664 kilobytes, or 2048.5 megabytes; the text drops the half.
    EXPECT_EQ(component->TotalMemory, "2048 Mbytes");
    EXPECT_EQ(component->pMemDevices[0]->sizeKText, "2097152");
    EXPECT_EQ(component->pMemDevices[0]->sizeText, "2048 MB");
    EXPECT_EQ(component->pMemDevices[1]->sizeText, "No Module Installed");
    EXPECT_EQ(component->pMemDevices[4], nullptr);
}

TEST(SmbiosInventory, ReadsLargeModulesFromTheExtendedSizeAndUnknownSizesAsNone) {
    MemoryTables tables;
    tables.Array(kArray);
    tables.Device({.locator = "DIMM 1", .extendedSize = 32768});
    tables.Device({.locator = "DIMM 2", .extendedSize = 65536});
    // 0xFFFF is the SMBIOS code for an unknown size. It counts as 0 and not as 65535 megabytes.
    tables.Device({.locator = "DIMM 3", .size = 0xFFFF});
    tables.Device({.locator = "DIMM 4", .size = 0x7FFF, .withSpeed = false});  // older tables: 32767 MB

    const auto component = Inventory(tables);
    // The extended size is in megabytes as well: 32768 of them are 32 GiB. In the last device
    // 0x7FFF is taken literally, as there is no extended size to turn to.
    EXPECT_EQ(Sizes(*component), (std::vector<uint64_t>{32 * kGiB, 64 * kGiB, 0, uint64_t{32767} * 1024}));
    EXPECT_EQ(component->TotalMemoryKbytes, 96 * kGiB + uint64_t{32767} * 1024);
    EXPECT_EQ(component->pMemDevices[0]->sizeText, "32768 MB");
}

TEST(SmbiosInventory, MapsEveryAddressRangeWithExclusiveEnds) {
    MemoryTables tables;
    tables.Array(kArray);
    const uint16_t first = tables.Device({.locator = "DIMM 1"});
    const uint16_t second = tables.Device({.locator = "DIMM 2"});
    tables.Device({.locator = "DIMM 3"});
    // The tables give ranges in kilobytes, by first and last. The order of the rows decides where
    // a range is kept: a device's first two go into the numbered fields and the rest into
    // furtherRanges. The rows of the two devices are mixed, so each has to be matched by its
    // handle.
    tables.Mapping(0, 0x3FFFFF, first).Mapping(0x800000, 0xBFFFFF, first).Mapping(0x400000, 0x7FFFFE, second);
    const uint16_t thrice = tables.Device({.locator = "DIMM 4"});
    tables.Mapping(0, 0x2FFFFF, thrice).Mapping(0x400000, 0x18FFFFF, thrice).Mapping(0x40000000, 0x400FFFFF, thrice);

    const auto component = Inventory(tables);
    const MemDevice& twice = *component->pMemDevices[0];
    EXPECT_EQ(twice.startAddr0, 0u);
    // The last kilobyte 0x3FFFFF becomes the end 0x400000, the first one past the range.
    EXPECT_EQ(twice.endAddr0, 0x400000u);
    EXPECT_EQ(twice.startAddr1, 0x800000u);
    EXPECT_EQ(twice.endAddr1, 0xC00000u);
    EXPECT_EQ(twice.hasSecondRange, 1);
    EXPECT_TRUE(twice.furtherRanges.empty());

    const MemDevice& once = *component->pMemDevices[1];
    EXPECT_EQ(once.startAddr0, 0x400000u);
    EXPECT_EQ(once.endAddr0, 0x7FFFFEu);
    EXPECT_EQ(once.hasSecondRange, 0);
    EXPECT_EQ(once.endAddr1, 0u);

    const MemDevice& unmapped = *component->pMemDevices[2];
    // The combined value is 0 just when all four fields are, so a device without a mapping row
    // keeps an empty range.
    EXPECT_EQ(unmapped.startAddr0 | unmapped.endAddr0 | unmapped.startAddr1 | unmapped.endAddr1, 0u);

    // A module below the hole under 4 GiB, above it, and again at 1 TiB keeps all three.
    const MemDevice& threeRanges = *component->pMemDevices[3];
    EXPECT_EQ(threeRanges.endAddr0, 0x300000u);
    EXPECT_EQ(threeRanges.endAddr1, 0x1900000u);
    EXPECT_EQ(threeRanges.furtherRanges, (std::vector<KilobyteRange>{{0x40000000, 0x40100000}}));
    // Holds takes bytes while the ranges are in kilobytes: 5 GiB is kilobyte 0x500000, which lies
    // in the second range, from 0x400000 to 0x1900000.
    EXPECT_TRUE(threeRanges.Holds(uint64_t{5} << 30));
}

TEST(SmbiosInventory, SetsTheEccFlagFromTheFirstDeviceWithCheckBitsOn) {
    MemoryTables tables;
    tables.Array(kArray);
    tables.Device({.locator = "DIMM 1"});
    tables.Device({.locator = "DIMM 2", .totalWidth = 72});
    tables.Device({.locator = "DIMM 3"});

    const auto component = Inventory(tables);
    EXPECT_TRUE(component->eccMemory);
    // The flag goes up at the second device and stays up. The first record was filled before that
    // and keeps false; the third has the same widths as the first, yet gets true.
    EXPECT_FALSE(component->pMemDevices[0]->eccMemory);
    EXPECT_TRUE(component->pMemDevices[1]->eccMemory);
    EXPECT_TRUE(component->pMemDevices[2]->eccMemory);
}

TEST(SmbiosInventory, KeepsTheTextsAndSaysWhenTheSpeedIsUnknown) {
    MemoryTables tables;
    tables.Array(kArray);
    tables.Device({.locator = "PROC 1 DIMM 3", .bank = "NODE 1", .speed = 1600});
    tables.Device({.locator = "DIMM 2", .speed = 0});
    tables.Device({.locator = "DIMM 3", .withSpeed = false});

    const auto component = Inventory(tables);
    const MemDevice& known = *component->pMemDevices[0];
    EXPECT_EQ(known.deviceLocator, "PROC 1 DIMM 3");
    EXPECT_EQ(known.memoryType, "DDR3");
    EXPECT_EQ(known.speedText, "1600 MT/s");
    // A speed of 0 and a table without the speed field are told apart: the first gets a text
    // saying so, the second an empty one.
    EXPECT_EQ(component->pMemDevices[1]->speedText, "Speed not defined");
    EXPECT_EQ(component->pMemDevices[2]->speedText, "");
}

TEST(SmbiosInventory, TakesTheSpdLocationFromTheLastRowThatMapsTheDevice) {
    MemoryTables tables;
    tables.Array(kArray);
    const uint16_t mapped = tables.Device({.locator = "DIMM 1"});
    const uint16_t other = tables.Device({.locator = "DIMM 2"});
    // Each row holds channel, address and extra byte. The rows of the other device come first, so
    // taking a row without matching its device would show up in the first record.
    tables.SpdLocation(other, {{0x01, 0xA2, 0x00}});
    tables.SpdLocation(mapped, {{0x02, 0xA4, 0x07}, {0x03, 0xAE, 0x0F}});

    const auto component = Inventory(tables);
    const MemDevice& record = *component->pMemDevices[0];
    EXPECT_EQ(record.i2cChannel, 0x03);
    EXPECT_EQ(record.i2cAddress, 0xAE);
    EXPECT_EQ(record.i2cExtra, 0x0F);
    EXPECT_EQ(component->pMemDevices[1]->i2cAddress, 0xA2);
}

TEST(SmbiosInventory, CountsDevicesBeyondTheTableInTheTotalOnly) {
    // Three more than the table holds. With room for 128 devices that makes 131, of which the last
    // three have no record but still add 1 GiB each to the total.
    constexpr int kDevices = MemoryTestComponent::kMaxMemDevices + 3;
    MemoryTables tables;
    tables.Array(kArray);
    for (int i = 0; i < kDevices; ++i) tables.Device({.locator = "DIMM " + std::to_string(i + 1), .size = 1024});

    const auto component = Inventory(tables);
    EXPECT_EQ(component->MemDeviceCount, MemoryTestComponent::kMaxMemDevices);
    EXPECT_EQ(component->TotalMemoryKbytes, kDevices * kGiB);
    EXPECT_EQ(component->pMemDevices.back()->deviceLocator, "DIMM 128");
}

TEST(SmbiosInventory, GivesTheSameRecordsEachTime) {
    MemoryTables tables;
    tables.Array(kArray);
    tables.Device({.locator = "DIMM 1", .totalWidth = 72});
    tables.Device({.locator = "DIMM 2", .size = 4096});
    // Installed here rather than through Inventory, because the machine must still be there for
    // the second reading by the same component.
    const InstalledMachine machine(std::make_unique<MemoryMachine>(tables.Xml()));

    MemoryTestComponent component;
    component.GetMemoryInfoFromSMBIOS();
    // Copied before the second reading replaces the records. If that reading added to the old
    // state, the count would be 4 and the total doubled.
    const std::vector<uint64_t> sizes = Sizes(component);
    const uint64_t total = component.TotalMemoryKbytes;
    component.GetMemoryInfoFromSMBIOS();
    EXPECT_EQ(component.MemDeviceCount, 2);
    EXPECT_EQ(Sizes(component), sizes);
    EXPECT_EQ(component.TotalMemoryKbytes, total);
    EXPECT_TRUE(component.eccMemory);
}

TEST(SmbiosInventory, FindsNothingWithoutSystemMemory) {
    MemoryTables tables;
    tables.Array(kVideoArray, memory_test::kVideoMemory);
    // The one device belongs to the video array, so the tables are not empty and the zero count
    // comes from leaving that device out.
    tables.Device({.array = kVideoArray});

    const auto component = Inventory(tables);
    EXPECT_EQ(component->MemDeviceCount, 0);
    EXPECT_EQ(component->TotalMemoryKbytes, 0u);
    EXPECT_FALSE(component->eccMemory);
}

}  // namespace
