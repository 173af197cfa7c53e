/*
 * Checks how a failed memory compare becomes a report: the modules named for its physical address,
 * the title, description and seed, and the entry in the details log. A case sets the physical
 * address on the installed machine, builds a MemoryError, and hands it the module table through
 * GetFailingDimmString or GetKelError. The fixture starts with five records, and cases append to,
 * shrink or clear the table to set up shared names. Record ranges are in kilobytes, while the
 * addresses looked up are in bytes.
 */
#include "memory/private/memory_error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/errors.h"
#include "host/hardware.h"
#include "memory/mem_device.h"
#include "memory/support/memory_machine.h"

namespace {

/// Every word is at the physical address that the case sets.
class FixedAddressMachine : public memory_test::MemoryMachine {
public:
    uint64_t PhysicalAddress(const void*) override { return physical; }
    uint64_t physical = 0;
};

constexpr uint64_t kGiB = uint64_t{1024} * 1024;  // in kilobytes

class CompareError : public testing::Test {
protected:
    CompareError() {
        // Bank 1 holds two modules whose ranges overlap, as interleaved modules' do; the last
        // record holds memory only in its second range.
        Add("Bank 0", "DIMM 1", 0, 1 * kGiB);
        Add("Bank 1", "DIMM 2", 1 * kGiB, 2 * kGiB);
        Add("Bank 1", "DIMM 3", 1 * kGiB, 3 * kGiB / 2);
        Add("", "", 3 * kGiB, 4 * kGiB);
        // The first range is empty (0 to 0), so Add computes a size of 0; the second range and the
        // size of 4 GiB are then filled in by hand.
        MemDevice& second = Add("Bank 9", "DIMM 9", 0, 0);
        second.hasSecondRange = 1;
        second.startAddr1 = 4 * kGiB;
        second.endAddr1 = 8 * kGiB;
        second.sizeK = 4 * kGiB;
    }

    MemDevice& Add(const std::string& bank, const std::string& dimm, uint64_t startK, uint64_t endK,
                   const std::string& locator = "") {
        // The record lives on the heap, so the returned reference and the pointer in table stay
        // valid when either vector grows. records owns it; table borrows it, in the same order.
        auto& record = records.emplace_back(std::make_unique<MemDevice>());
        record->bankLocator = bank;
        record->dimmName = dimm;
        record->deviceLocator = locator;
        record->startAddr0 = startK;
        record->endAddr0 = endK;
        record->sizeK = endK - startK;
        table.push_back(record.get());
        return *record;
    }

    MemoryError At(uint64_t physical, unsigned long long expected = 0, unsigned long long actual = 0) {
        machine.physical = physical;
        int word = 0;
        return MemoryError(&word, expected, actual, "error from Address Algorithm\n", "Memory compare mismatch");
    }
    std::string DimmsAt(uint64_t physical) {
        return At(physical).GetFailingDimmString(table.data(), static_cast<int>(table.size()));
    }

    // installed takes ownership below; this reference stays so that a case can change the address.
    // It must be declared before installed, which is initialised from it.
    FixedAddressMachine& machine = *new FixedAddressMachine;
    memory_test::InstalledMachine installed{std::unique_ptr<host::Machine>(&machine)};
    memory_test::WorkingDirectory directory;
    std::vector<std::unique_ptr<MemDevice>> records;
    std::vector<MemDevice*> table;
};

TEST_F(CompareError, NamesEveryModuleWhoseRangesHoldTheAddress) {
    // 0x40000000 is 1 GiB, where both Bank 1 modules start; 0x7FFFFFFF is past DIMM 3's end at 1.5
    // GiB, so DIMM 2 stands alone. At 3 GiB the record without names still matches and leaves just
    // the separator.
    const struct {
        uint64_t physical;
        const char* dimms;
    } cases[] = {
        {0x3FFFFFFF, "Bank 0 - DIMM 1"},
        {0x40000000, "Bank 1 - DIMM 2 or Bank 1 - DIMM 3"},  // a range's first byte belongs to it
        {0x7FFFFFFF, "Bank 1 - DIMM 2"},
        {0x80000000, ""},  // its end does not
        {0xC0000000, " - "},
        {0x100000000, "Bank 9 - DIMM 9"},
        {0x200000000, ""},
        {~uint64_t{0}, ""},  // a frame that the kernel hides
    };
    for (const auto& each : cases) EXPECT_EQ(DimmsAt(each.physical), each.dimms) << std::hex << each.physical;
}

TEST_F(CompareError, ANameThatAnotherModuleSharesComesWithTheFirmwaresLocator) {
    Add("Bank 0", "DIMM 0", 8 * kGiB, 9 * kGiB, "ChannelA-DIMM0");
    Add("Bank 0", "DIMM 0", 8 * kGiB, 9 * kGiB, "ChannelB-DIMM0");
    EXPECT_EQ(DimmsAt(0x200000000), "Bank 0 - DIMM 0 (ChannelA-DIMM0) or Bank 0 - DIMM 0 (ChannelB-DIMM0)");
}

TEST_F(CompareError, ModulesThatNothingTellsApartAreCountedNotRepeated) {
    const struct {
        const char* locator;
        const char* bank;
        const char* holder;
        const char* others;
    } cases[] = {
        // The locator says no more than the name.
        {"DIMM 1A", "", "Bank 0 - DIMM 1A (one of 4 modules that the firmware does not tell apart)", nullptr},
        {"", "", "Bank 0 - DIMM 1A (one of 4 modules that the firmware does not tell apart)", nullptr},
        {"Slot 1A", "CPU0", "Bank 0 - DIMM 1A (CPU0 Slot 1A, one of 4 modules that the firmware does not tell apart)",
         nullptr},
        // One module of the four has a bank locator of its own: the other three stay alike.
        {"DIMM 1A", "", "Bank 0 - DIMM 1A (one of 3 modules that the firmware does not tell apart)",
         "Bank 0 - DIMM 1A (P1 DIMM 1A)"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.holder);
        // Drops the four modules of the round before and keeps the fixture's five. table shrinks
        // first, so it holds no pointer to a record that is then freed.
        table.resize(5);
        records.resize(5);
        // Interleaved, so that all four hold every address of the range.
        for (int module = 0; module < 4; ++module)
            Add("Bank 0", "DIMM 1A", 8 * kGiB, 9 * kGiB, each.locator).firmwareBankLocator = each.bank;
        // The last module added becomes the odd one out, so the count in the expected text falls
        // from 4 to 3 and this one is named apart.
        if (each.others != nullptr) table.back()->firmwareBankLocator = "P1";
        const std::string expected = each.others ? std::string(each.holder) + " or " + each.others : each.holder;
        EXPECT_EQ(DimmsAt(0x200000000), expected);
    }
}

// An empty socket holds no word that could fail: a name that one module alone has is its own.
TEST_F(CompareError, EmptySocketsShareNoNameWithAModule) {
    for (int socket = 0; socket < 4; ++socket) {
        // Socket 2 gets 8 to 9 GiB; the other three start and end at 8 GiB, so their size is 0.
        // Were they counted, the shared name would bring a locator or a count into the text.
        const uint64_t endK = socket == 2 ? 9 * kGiB : 8 * kGiB;
        Add("Bank 0", "DIMM 1A", 8 * kGiB, endK, "DIMM 1A");
    }
    EXPECT_EQ(DimmsAt(0x200000000), "Bank 0 - DIMM 1A");
}

TEST_F(CompareError, ALocatorThatAnotherModuleSharesComesWithTheFirmwaresBankLocator) {
    // One board's two channels, each with a socket that the firmware calls DIMM 1.
    Add("Bank 0", "DIMM 1", 8 * kGiB, 9 * kGiB, "DIMM 1").firmwareBankLocator = "P0 CHANNEL A";
    Add("Bank 0", "DIMM 1", 8 * kGiB, 9 * kGiB, "DIMM 1").firmwareBankLocator = "P0 CHANNEL B";
    EXPECT_EQ(DimmsAt(0x200000000), "Bank 0 - DIMM 1 (P0 CHANNEL A DIMM 1) or Bank 0 - DIMM 1 (P0 CHANNEL B DIMM 1)");
}

TEST_F(CompareError, TheKernelsStandInForTheFirmwareIsNoModule) {
    table.clear();
    // The range covers 0x1000, so it is the locator, not the address, that keeps this record from
    // being named. The report then reads as for an unmapped address.
    Add("Bank 0", "DIMM 1", 0, 8 * kGiB, kKernelMemoryLocator);
    EXPECT_EQ(DimmsAt(0x1000), "");
    EXPECT_EQ(At(0x1000, 1, 2).GetKelError(table.data(), 1).GetDescription(),
              "The firmware maps no memory module to this address, Failed address 0x1000, Expected 0x1, Actual 0x2,"
              "Seed: 0");
}

TEST_F(CompareError, AnAddressThatTheKernelHidesIsSaidToBeHidden) {
    EXPECT_EQ(
        At(kHiddenPhysicalAddress, 1, 2).GetKelError(table.data(), static_cast<int>(table.size())).GetDescription(),
        "The kernel hides the failing word's physical address: no memory module can be named, Failed address "
        "0xffffffffffffffff, Expected 0x1, Actual 0x2,Seed: 0");
}

TEST_F(CompareError, ReportsTheDimmAddressDataAndSeed) {
    const KelError error = At(0x3FF0, 0xDEADBEEF, 0xDEADBEEE).GetKelError(table.data(), static_cast<int>(table.size()));
    EXPECT_EQ(error.GetTitle(), "Memory compare mismatch");
    EXPECT_EQ(error.GetDescription(),
              "Bank 0 - DIMM 1, Failed address 0x3ff0, Expected 0xdeadbeef, Actual 0xdeadbeee,Seed: 0");
    EXPECT_EQ(error.GetDetail(), "0");

    // A seeded pass shows the seed's low 32 bits; an address that no record holds names no DIMM.
    machine.physical = 0x200000000;
    int word = 0;
    // The fifth argument is a seed here instead of a title, so errorType stays empty. 2^32 + 1 has
    // 1 in its low 32 bits, which appears in the description and as the detail.
    const MemoryError seeded(&word, 1, 2, "actual vs expected\n", (uint64_t{1} << 32) + 1);
    EXPECT_TRUE(seeded.errorType.empty());
    const KelError seededError = seeded.GetKelError(table.data(), 1);
    EXPECT_EQ(seededError.GetDescription(),
              "The firmware maps no memory module to this address, Failed address 0x200000000, Expected 0x1, "
              "Actual 0x2,Seed: 1");
    EXPECT_EQ(seededError.GetDetail(), "1");
}

TEST_F(CompareError, AppendsEachMismatchToTheDetailsLog) {
    // Building the error is enough to write its entry; no report is asked for. The text and a
    // newline go between two hyphen lines, so the first text, which already ends in a newline,
    // leaves a blank line.
    At(0x1000);
    int word = 0;
    const MemoryError error(&word, 1, 2, "second\nmismatch", "Memory compare mismatch");
    std::ifstream log(dbgfilename);
    std::stringstream text;
    text << log.rdbuf();
    const std::string hyphens = "-------------------------------\n";
    EXPECT_EQ(text.str(),
              hyphens + "error from Address Algorithm\n\n" + hyphens + hyphens + "second\nmismatch\n" + hyphens);
}

TEST_F(CompareError, StillReportsWhenTheLogCannotBeWritten) {
    // dbgfilename is a plain char pointer, hence the writable array. The directory does not exist,
    // so the log cannot be opened. The old pointer must be restored before this array goes out of
    // scope.
    char unwritable[] = "no-such-directory/quenlar-details.log";
    char* const before = dbgfilename;
    dbgfilename = unwritable;
    const KelError error = At(0x3FF0).GetKelError(table.data(), 1);
    dbgfilename = before;
    EXPECT_EQ(error.GetTitle(), "Memory compare mismatch");
}

}  // namespace
