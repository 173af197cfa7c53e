#include "memory/memory_test_component.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/device.h"
#include "host/errors.h"
#include "memory/support/component_run.h"
#include "memory/support/memory_machine.h"
#include "memory/total_memory_device.h"
#include "quenlar/quenlar.h"

namespace {

using memory_test::Execute;
using memory_test::InstalledMachine;
using memory_test::MemoryMachine;
using memory_test::MemoryTables;
using memory_test::StartComponent;
using memory_test::WorkingDirectory;

constexpr uint64_t kGiB = uint64_t{1024} * 1024;  // in kilobytes

// Every stored field of a record, for comparing two.
auto Fields(const MemDevice& r) {
    return std::tuple(r.dimmNumber, r.hasSecondRange, r.bankNumber, r.moduleNumber, r.moduleName, r.startAddr0,
                      r.endAddr0, r.startAddr1, r.endAddr1, r.sizeK, r.sizeK2, r.deviceLocator, r.bankLocator,
                      r.dimmName, r.memoryType, r.firmwareBankLocator, r.sizeKText, r.sizeText, r.speedText,
                      r.eccMemory, r.smbusAddress, r.i2cChannel, r.i2cAddress, r.i2cExtra, r.ipmiChannel, r.ipmiBus,
                      r.ipmiAddress, r.spdAvailable, r.furtherRanges);
}

auto Totals(const MemoryTestComponent& c) {
    return std::tuple(c.eccMemory, c.TotalMemoryKbytes, c.TotalMemory, c.hostCreated, c.paeEnabled, c.MemDeviceCount);
}

std::vector<decltype(Fields(MemDevice()))> AllFields(const MemoryTestComponent& component) {
    std::vector<decltype(Fields(MemDevice()))> fields;
    for (const MemDevice* record : component.pMemDevices)
        if (record != nullptr) fields.push_back(Fields(*record));
    return fields;
}

// A record whose every field differs from the default and from its neighbours.
MemDevice* FullRecord() {
    auto* record = new MemDevice;
    record->dimmNumber = 2;
    record->hasSecondRange = 1;
    record->bankNumber = 3;
    record->moduleNumber = 4;
    record->moduleName = "4A";
    record->startAddr0 = 5;
    record->endAddr0 = 6;
    record->startAddr1 = 7;
    record->endAddr1 = 8;
    record->sizeK = 9;
    record->sizeK2 = 10;
    record->deviceLocator = "PROC 3 DIMM 4A";
    record->bankLocator = "Bank 3";
    record->dimmName = "DIMM 4A";
    record->memoryType = "DDR4";
    record->firmwareBankLocator = "CPU3_CHANNEL_B";
    record->sizeKText = "9";
    record->sizeText = "9 KB";
    record->speedText = "2400 MT/s";
    record->eccMemory = true;
    record->smbusAddress = 0xA2;
    record->i2cChannel = 11;
    record->i2cAddress = 0xA4;
    record->i2cExtra = 12;
    record->ipmiChannel = 13;
    record->ipmiBus = 14;
    record->ipmiAddress = 0xA6;
    record->spdAvailable = true;
    record->furtherRanges = {{15, 16}, {17, 18}};
    return record;
}

// The component through the entry points, on a machine of three sockets, in a working directory
// of the test's own.
class MemoryComponent : public testing::Test {
protected:
    MemoryComponent() {
        MemoryTables tables;
        tables.Array(0x1000);
        tables.Device({.locator = "PROC 1 DIMM 1", .size = 8192, .totalWidth = 72});
        tables.Device({.locator = "PROC 1 DIMM 2", .size = 0});
        tables.Device({.locator = "PROC 2 DIMM 1", .extendedSize = 32768});
        auto machine = std::make_unique<MemoryMachine>(tables.Xml());
        // Offline, so that no changing figure of the running system enters the reply.
        machine->online = false;
        installed = std::make_unique<InstalledMachine>(std::move(machine));
    }
    ~MemoryComponent() override { Uninitialize(nullptr); }

    static TotalMemoryDevice* Device(const std::string& name) {
        return dynamic_cast<TotalMemoryDevice*>(GetMemoryTestComponent()->FindDevice(name));
    }
    std::string StateFile() const { return "persistentFilename='" + (directory / "state.bin").string() + "'"; }

    WorkingDirectory directory;
    std::unique_ptr<InstalledMachine> installed;
};

TEST_F(MemoryComponent, IsTheProcessComponentOnceInitialized) {
    EXPECT_EQ(GetMemoryTestComponent(), nullptr);
    StartComponent();
    ASSERT_NE(GetMemoryTestComponent(), nullptr);
    EXPECT_EQ(GetMemoryTestComponent()->hostCreated, 1);
    EXPECT_EQ(GetMemoryTestComponent()->MemDeviceCount, 0);
}

TEST_F(MemoryComponent, IdentifiesTheTotalMemoryFromTheInventory) {
    StartComponent();
    const XmlObject reply(Execute("<id/>"));
    EXPECT_EQ(reply.GetTag(), xmldef::idResult);
    ASSERT_EQ(reply.Children().size(), 1u);
    EXPECT_EQ(reply.Children()[0].GetAttributeValue(xmldef::name, ""), "memory0");
    EXPECT_EQ(reply.Children()[0].GetAttributeValue(xmldef::class_x, ""), "memoryDevice");

    const MemoryTestComponent& component = *GetMemoryTestComponent();
    EXPECT_EQ(component.MemDeviceCount, 3);
    EXPECT_EQ(component.TotalMemoryKbytes, 40 * kGiB);
    EXPECT_EQ(component.TotalMemory, "40960 Mbytes");
    EXPECT_TRUE(component.eccMemory);
    EXPECT_TRUE(component.paeEnabled);
    EXPECT_EQ(component.pMemDevices[2]->bankNumber, 2);

    const TotalMemoryDevice* device = Device("memory0");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->mStartAddress, "0");
    EXPECT_EQ(device->mEndAddress, "40G");
    EXPECT_EQ(device->SizeK, "41943040");
    EXPECT_EQ(device->Size, "40960 Mbytes");
    EXPECT_EQ(device->mDescription, "Test all available memory");
    EXPECT_TRUE(device->mEccMemory);
}

TEST_F(MemoryComponent, GivesTheSameIdentificationTwiceInARow) {
    StartComponent();
    const std::string first = Execute("<id/>");
    const std::string second = Execute("<id/>");
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetMemoryTestComponent()->MemDeviceCount, 3);
    EXPECT_NE(Device("memory0"), nullptr);
}

TEST_F(MemoryComponent, CatalogsATemporaryDeviceAndChangesNothing) {
    StartComponent();
    Execute("<id/>");
    const MemoryTestComponent& component = *GetMemoryTestComponent();
    const auto totals = Totals(component);
    const auto records = AllFields(component);

    const XmlObject reply(Execute("<catalog/>"));
    EXPECT_EQ(reply.GetTag(), xmldef::catResult);
    ASSERT_EQ(reply.Children().size(), 1u);
    EXPECT_EQ(reply.Children()[0].GetTag(), xmldef::device);
    EXPECT_EQ(reply.Children()[0].GetAttributeValue(xmldef::name, ""), "memory");
    EXPECT_EQ(reply.Children()[0].GetAttributeValue(xmldef::caption, ""), "Total memory");

    EXPECT_EQ(Totals(component), totals);
    EXPECT_EQ(AllFields(component), records);
    ASSERT_NE(Device("memory0"), nullptr);
    EXPECT_EQ(Device("memory"), nullptr);
}

TEST_F(MemoryComponent, IdentifiesNoMemoryWithoutSystemMemoryArrays) {
    installed.reset();
    installed = std::make_unique<InstalledMachine>(std::make_unique<MemoryMachine>());
    StartComponent();
    const XmlObject reply(Execute("<id/>"));
    EXPECT_EQ(reply.Children().size(), 1u);
    EXPECT_EQ(GetMemoryTestComponent()->MemDeviceCount, 0);
    const TotalMemoryDevice* device = Device("memory0");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->mEndAddress, "0");
    EXPECT_EQ(device->SizeK, "0");
    EXPECT_EQ(device->Size, "0 Mbytes");
    EXPECT_FALSE(device->mEccMemory);
}

TEST_F(MemoryComponent, ComesBackFromItsStateFileWithEveryRecord) {
    StartComponent(StateFile());
    Execute("<id/>");
    MemoryTestComponent& component = *GetMemoryTestComponent();
    // One record with every field set, in the last slot of the table.
    component.pMemDevices[3] = FullRecord();
    component.MemDeviceCount = 4;
    const auto totals = Totals(component);
    const auto records = AllFields(component);
    const auto end = Device("memory0")->mEndAddress;
    Uninitialize(("<uninitialize " + StateFile() + "/>").c_str());

    StartComponent(StateFile());
    const MemoryTestComponent& restored = *GetMemoryTestComponent();
    EXPECT_EQ(Totals(restored), totals);
    EXPECT_EQ(AllFields(restored), records);
    for (int slot = 4; slot < MemoryTestComponent::kMaxMemDevices; ++slot)
        EXPECT_EQ(restored.pMemDevices[slot], nullptr);
    ASSERT_NE(Device("memory0"), nullptr);
    EXPECT_EQ(Device("memory0")->mEndAddress, end);
}

// Writes the state file of a component that the test has put in a state of its own.
class DamagedStateFile : public MemoryComponent {
protected:
    void Save() { Uninitialize(("<uninitialize " + StateFile() + "/>").c_str()); }
    void ExpectRefused() {
        EXPECT_THROW(Initialize(("<initialize " + StateFile() + "/>").c_str()), KelError);
        EXPECT_FALSE(IsInitialized());
    }
};

TEST_F(DamagedStateFile, CountingARecordThatIsNotThereIsRefused) {
    StartComponent();
    Execute("<id/>");
    MemoryTestComponent& component = *GetMemoryTestComponent();
    delete std::exchange(component.pMemDevices[1], nullptr);
    Save();
    ExpectRefused();
}

TEST_F(DamagedStateFile, CountingMoreRecordsThanTheTableHoldsIsRefused) {
    StartComponent();
    GetMemoryTestComponent()->MemDeviceCount = MemoryTestComponent::kMaxMemDevices + 1;
    Save();
    ExpectRefused();
}

TEST_F(DamagedStateFile, ATableOfMoreThan128SlotsIsRefused) {
    StartComponent();
    Save();
    // The file ends in the table: an 8-byte count, then one null byte for each empty slot.
    const std::filesystem::path path = directory / "state.bin";
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    in.close();
    const std::size_t count = bytes.size() - MemoryTestComponent::kMaxMemDevices - sizeof(uint64_t);
    ASSERT_EQ(static_cast<unsigned char>(bytes[count]), MemoryTestComponent::kMaxMemDevices);
    bytes[count] = static_cast<char>(MemoryTestComponent::kMaxMemDevices + 1);
    bytes.push_back(0);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ExpectRefused();
}

TEST(MemoryComponentCopy, OwnsItsOwnRecords) {
    auto original = std::make_unique<MemoryTestComponent>();
    original->pMemDevices[0] = FullRecord();
    original->pMemDevices[1] = FullRecord();
    original->MemDeviceCount = 2;
    original->TotalMemoryKbytes = 18;
    const auto records = AllFields(*original);

    std::unique_ptr<Persistent> copy(original->CreateCopy());
    auto& copied = dynamic_cast<MemoryTestComponent&>(*copy);
    EXPECT_NE(copied.pMemDevices[0], original->pMemDevices[0]);
    EXPECT_EQ(AllFields(copied), records);
    EXPECT_EQ(copied.TotalMemoryKbytes, 18u);
    copy.reset();
    EXPECT_EQ(AllFields(*original), records);

    MemoryTestComponent target;
    target.pMemDevices[5] = new MemDevice;
    target.CopyFromPointer(original.get());
    EXPECT_EQ(AllFields(target), records);
    EXPECT_EQ(target.pMemDevices[5], nullptr);
    EXPECT_EQ(Totals(target), Totals(*original));

    const auto before = AllFields(target);
    TotalMemoryDevice other;
    target.CopyFromPointer(&other);
    target.CopyFromPointer(&target);
    target.CopyFromPointer(nullptr);
    EXPECT_EQ(AllFields(target), before);
}

}  // namespace
