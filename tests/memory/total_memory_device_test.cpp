#include "memory/total_memory_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/device.h"
#include "host/persist.h"
#include "memory/mem_device.h"
#include "memory/memory_test_component.h"
#include "memory/support/component_run.h"
#include "memory/support/memory_machine.h"

namespace {

using memory_test::InstalledMachine;
using memory_test::MemoryMachine;
using memory_test::WorkingDirectory;

// Every stored member, for comparing two devices.
auto Members(const TotalMemoryDevice& d) {
    // The tuple holds copies, so one taken before a change can be compared with one taken after
    // it. A member added to the device is covered only once it is listed here, and then it also
    // needs its value at the same position in the expected tuple of the first test.
    return std::tuple(d.GetName(), d.GetCaption(), d.mReserved, d.mSmallBoardMemory, d.mDdr2Fbd, d.mDdr3, d.mLedSupport,
                      d.mZelSupport, d.mCardsInstalledSupport, d.mMethod, d.mTamselPresent, d.mTamselBus,
                      d.mTamselDevice, d.mTamselFunction, d.mTamselIoBase, d.mMcpPresent, d.mMcpBus, d.mMcpDevice,
                      d.mMcpFunction, d.mMcpIoBase, d.mEccSupport, d.mEccMethod, d.mMemoryLEDmechanism, d.mCardOnline,
                      d.mStartAddress, d.mEndAddress, d.mDescription, d.Size, d.SizeK, d.mMaxCacheSize, d.mEccMemory);
}

// A device whose every member differs from the constructor's value and from its neighbours'.
TotalMemoryDevice Identified() {
    TotalMemoryDevice device("memory7");
    device.mReserved = 3;
    // In the order of Members, the flags from mSmallBoardMemory to mCardsInstalledSupport come out
    // true and false by turns, so two neighbours swapped in storing or copying would show.
    device.mSmallBoardMemory = device.mDdr3 = device.mZelSupport = device.mTamselPresent = device.mEccMemory = true;
    device.mMethod = 2;
    device.mTamselBus = 4;
    device.mTamselDevice = 5;
    device.mTamselFunction = 6;
    device.mTamselIoBase = 0xCA0;
    device.mMcpBus = 7;
    device.mMcpDevice = 8;
    device.mMcpFunction = 9;
    device.mMcpIoBase = 0x500;
    device.mEccMethod = 3;
    device.mMemoryLEDmechanism = 4;
    device.mCardOnline.assign(32, false);
    // Only the two ends of the 32 flags are set, so a flag lost at either end, or a shift by one,
    // changes the vector.
    device.mCardOnline[0] = device.mCardOnline[31] = true;
    device.mStartAddress = "0";
    device.mEndAddress = "48G";
    device.mDescription = "Test all available memory";
    // The sizes agree with the end address: 48 * 1024 = 49152, and 49152 * 1024 = 50331648.
    device.Size = "49152 Mbytes";
    device.SizeK = "50331648";
    device.mMaxCacheSize = 8 << 20;
    return device;
}

TEST(TotalMemoryDevice, StartsWithOnlyTheMethodsSetAndIsCaptionedTotalMemory) {
    const TotalMemoryDevice device;
    const std::string empty;
    const uint8_t none = 0;
    // The values stand in the order of Members. Of the numbers, mMethod and mEccMethod alone start
    // at 1; the others start at 0.
    EXPECT_EQ(Members(device),
              std::tuple(std::string("memory"), std::string("Total memory"), 0, false, false, false, false, false,
                         false, 1, false, none, none, none, 0u, false, none, none, none, 0u, false, 1, 0,
                         std::vector<bool>{}, empty, empty, empty, empty, empty, 0u, false));
    // The answer is not empty although mDescription is, as the tuple above shows.
    EXPECT_EQ(device.GetDescription(), "Device");
    EXPECT_STREQ(device.GetClassName(), "memoryDevice");
    EXPECT_STREQ(device.GetRealClassName(), "TotalMemoryDevice");
}

TEST(TotalMemoryDevice, TakesTheSmallestFreeNumberInAComponent) {
    MemoryTestComponent component;
    pTestComponent = &component;
    EXPECT_EQ(TotalMemoryDevice("memory").GetName(), "memory0");
    // A number in the requested name is dropped before a free one is sought, so memory12 also ends
    // as memory0. Number 0 is still free because constructing the first device did not add it to
    // the component.
    EXPECT_EQ(TotalMemoryDevice("memory12").GetName(), "memory0");
    // The component dies with this test, and the global would go on pointing at it.
    pTestComponent = nullptr;
}

TEST(TotalMemoryDevice, ComesBackFromItsStoredFormWithEveryMember) {
    const WorkingDirectory directory;
    const TotalMemoryDevice device = Identified();
    {
        optstream out("device.bin");
        // Writing through a pointer stores the object in the form from which ReadRoot makes a new
        // device. Writing through a reference, as further down, stores what is read into a device
        // that already exists.
        out << static_cast<const Persistent*>(&device);
        out.close();
    }
    iptstream in("device.bin");
    const std::unique_ptr<TotalMemoryDevice> loaded = in.ReadRoot<TotalMemoryDevice>();
    EXPECT_EQ(Members(*loaded), Members(device));

    // Loading appends the stored card flags to those the device holds.
    {
        optstream out("fields.bin");
        out << static_cast<const Persistent&>(device);
        out.close();
    }
    TotalMemoryDevice holding;
    holding.mCardOnline = {true, true};
    iptstream fields("fields.bin");
    fields >> static_cast<Persistent&>(holding);
    // Two flags held and 32 stored make 34. Indexes 0 and 1 are the held ones, so index 2 is the
    // first stored flag, true, and index 3 the second, false.
    ASSERT_EQ(holding.mCardOnline.size(), 34u);
    EXPECT_TRUE(holding.mCardOnline[1]);
    EXPECT_TRUE(holding.mCardOnline[2]);
    EXPECT_FALSE(holding.mCardOnline[3]);
}

TEST(TotalMemoryDevice, CopiesOnlyAnotherTotalMemoryDevice) {
    const TotalMemoryDevice source = Identified();
    TotalMemoryDevice device;
    const auto before = Members(device);

    // None of these three calls may change anything: a null source, a device of another class even
    // with a fitting name, and the device itself.
    device.CopyFromPointer(nullptr);
    SearchDevice other("memory7");
    device.CopyFromPointer(&other);
    device.CopyFromPointer(&device);
    EXPECT_EQ(Members(device), before);

    device.CopyFromPointer(&source);
    EXPECT_EQ(Members(device), Members(source));
    // The caller owns the copy. The cast to a reference throws if the copy is of any other class,
    // so a copy cut down to its base cannot pass.
    const std::unique_ptr<Persistent> copy(source.CreateCopy());
    EXPECT_EQ(Members(dynamic_cast<const TotalMemoryDevice&>(*copy)), Members(source));
}

// The memory component's records, as the process's component, for the lookups.
class DimmLookups : public testing::Test {
protected:
    DimmLookups() {
        // Records 0, 1 and 2 lie on boards 0, 0 and 2, which makes 3 the first index without a
        // record.
        for (const int board : {0, 0, 2}) memory_test::AppendRecord(component).bankNumber = board;
        pTestComponent = &component;
    }
    // This body runs before the members are destroyed, so the global never points at a dead
    // component.
    ~DimmLookups() override { pTestComponent = nullptr; }

    MemoryTestComponent component;
    TotalMemoryDevice device;
};

TEST_F(DimmLookups, CountTheRecordsAndTellTheirBoards) {
    EXPECT_EQ(device.GetDeviceCount(), 3);
    EXPECT_EQ(device.GetSlotOfDimm(0), 0);
    EXPECT_EQ(device.GetSlotOfDimm(2), 2);
    EXPECT_EQ(device.GetSlotOfDimm(3), -1);
    EXPECT_EQ(device.GetSlotOfDimm(-1), -1);
    // With no component at all the lookups still answer, with no devices and no slot.
    pTestComponent = nullptr;
    EXPECT_EQ(device.GetDeviceCount(), 0);
    EXPECT_EQ(device.GetSlotOfDimm(0), -1);
}

// Stands in for the SPD readers, to show which one the lookup asks.
class ReaderSpy : public TotalMemoryDevice {
public:
    bool GetDimmSpdIpmi(int card, int dimm, _RESMEM_DIMM_CONFIG* record, MemDevice*) override {
        ipmi = {card, dimm};
        // A wrong value on purpose: the test later finds the bank number here, which proves that
        // GetDimmSPDInfo fills the field in after the reader returns.
        record->ulCartID = 99;
        return answer;
    }
    bool GetDimmSpdTamsel(_RESMEM_DIMM_CONFIG*, MemDevice*) override {
        ++tamsel;
        return answer;
    }

    bool answer = true;
    std::optional<std::pair<int, int>> ipmi;
    int tamsel = 0;
};

std::vector<uint8_t> DriverRecord(uint32_t present, uint32_t validSpd) {
    _RESMEM_DIMM_CONFIG record{};
    record.ulPresent = present;
    record.ulValidSPD = validSpd;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    // The two pointers are taken as a range, so the vector holds the record's raw bytes. All
    // fields but the two set are zero.
    return {bytes, bytes + sizeof record};
}

// With the driver, its record settles the matter if the module is absent or its SPD is valid; a
// module without valid SPD, or no record, leads to GetDimmSpdTamsel. Without the driver,
// GetDimmSpdIpmi is asked if spdAvailable is set, and otherwise the call fails with no reader
// asked.
TEST(GetDimmSPDInfo, AsksTheDriverThenTheBoardControllerOrElseIpmi) {
    const struct {
        const char* what;
        bool health;
        std::optional<std::vector<uint8_t>> driverRecord;
        bool spdAvailable;
        bool readerAnswers;
        bool result;
        int tamselReads;
        bool ipmiRead;
    } cases[] = {
        {"the driver has the SPD", true, DriverRecord(1, 1), false, false, true, 0, false},
        {"the driver has no module", true, DriverRecord(0, 0), false, false, true, 0, false},
        {"the driver lacks the module's SPD", true, DriverRecord(1, 0), false, true, true, 1, false},
        {"the board controller cannot read it either", true, DriverRecord(1, 0), false, false, false, 1, false},
        {"the driver does not answer", true, std::nullopt, false, true, true, 1, false},
        {"no driver and no IPMI location", false, std::nullopt, false, true, false, 0, false},
        {"no driver, read over IPMI", false, std::nullopt, true, true, true, 0, true},
        {"no driver, IPMI fails", false, std::nullopt, true, false, false, 0, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        auto machine = std::make_unique<MemoryMachine>();
        machine->health = each.health;
        machine->dimmConfig = each.driverRecord;
        // Taken before the machine is moved away, to look at its recorded reads afterwards. The
        // move hands over the pointer, not the object, so the reference still refers to the same
        // machine.
        const MemoryMachine& driver = *machine;
        const InstalledMachine installed(std::move(machine));

        ReaderSpy device;
        device.answer = each.readerAnswers;
        MemDevice dimm;
        // The bank, 2, differs from the card argument, 1, given below. The expected location {2,
        // 4} therefore shows that the bank comes from the MemDevice and not from the argument.
        dimm.bankNumber = 2;
        dimm.moduleNumber = 4;
        dimm.spdAvailable = each.spdAvailable;
        _RESMEM_DIMM_CONFIG record{};
        EXPECT_EQ(device.GetDimmSPDInfo(1, 4, &record, &dimm), each.result);
        EXPECT_EQ(device.tamsel, each.tamselReads);
        EXPECT_EQ(device.ipmi.has_value(), each.ipmiRead);
        if (each.health) {
            EXPECT_EQ(driver.dimmConfigReads, (std::vector<std::pair<int, int>>{{2, 4}}));
        }
        if (each.ipmiRead) {
            EXPECT_EQ(device.ipmi, std::make_pair(2, 4));
        }
        if (each.ipmiRead && each.result) {
            // The spy left 99 in ulCartID and did not touch ulDimmId, so both values come from
            // GetDimmSPDInfo. They are checked only where the read succeeded.
            EXPECT_EQ(record.ulCartID, 2u);
            EXPECT_EQ(record.ulDimmId, 4u);
        }
    }
}

}  // namespace
