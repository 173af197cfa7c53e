#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "memory/memory_test_component.h"

namespace {

struct Naming {
    const char* deviceLocator;
    const char* bankLocator;
    const char* dimmName;
    int dimmNumber;
    int bankNumber;
    const char* moduleName;
    int moduleNumber;
};

// Names each locator pair as the record at position 4 of the table, which a name taken from
// the position alone shows.
MemDevice Named(const Naming& naming) {
    constexpr int kPosition = 4;
    MemoryTestComponent component;
    for (int i = 0; i <= kPosition; ++i) component.pMemDevices[i] = new MemDevice;
    component.MemDeviceCount = kPosition + 1;
    component.pMemDevices[kPosition]->deviceLocator = naming.deviceLocator;
    component.pMemDevices[kPosition]->bankLocator = naming.bankLocator;
    component.ParseDimmInfo();
    return *component.pMemDevices[kPosition];
}

TEST(DimmNaming, NamesTheDimmItsBoardAndItsNumberFromTheLocators) {
    const Naming cases[] = {
        // The device locator names the DIMM.
        {"DIMM01", "BANK 0", "DIMM 1", 1, 0, "1", 1},
        {"DIMM 3A", "", "DIMM 3A", 3, 0, "3A", 3},
        {"DIMM 2~DIMM 3", "", "DIMM 2", 2, 0, "2", 2},
        {"DIMM 4:1", "", "DIMM 4", 4, 0, "4", 4},
        {"DIMM 00", "", "DIMM 00", 0, 0, "00", 0},
        {"DIMM 10", "", "DIMM 10", 10, 0, "10", 10},
        {"DIMM 12A", "", "DIMM 12A", 12, 0, "12A", 12},
        {"DIMM 112", "", "DIMM 112", 112, 0, "112", 2},
        {"DIMM 1 B", "", "DIMM 1 B", 1, 0, "1B", 1},
        {"DIMM #", "", "DIMM # ", 0, 0, "#", 9},
        {"DIMM", "", "DIMM ", 0, 0, "", 9},
        // A last word of one letter counts by the alphabet.
        {"DIMM A", "", "DIMM A ", 0, 0, "A", 1},
        {"DIMM c", "", "DIMM c ", 0, 0, "c", 3},
        // The board: the last digit of the first run after a board keyword, or C1 to C8.
        {"PROC 1 DIMM 3", "", "DIMM 3", 3, 1, "3", 3},
        {"PROC 0 DIMM 2", "", "DIMM 2", 2, 0, "2", 2},
        {"PROC 9 DIMM 2", "", "DIMM 2", 2, 9, "2", 2},
        {"Cart 2 DIMM 1A", "", "DIMM 1A", 1, 2, "1A", 1},
        {"Board 12 DIMM 1", "", "DIMM 1", 1, 2, "1", 1},
        {"C3DIMM1", "", "DIMM 1", 1, 3, "1", 1},
        {"C9 DIMM 1", "", "DIMM 1", 1, 0, "1", 1},
        {"proc 2 DIMM 1", "", "DIMM 1", 1, 0, "1", 1},
        // Without the keyword, the locator's last digits; a connector or no digit falls back to the
        // bank locator, then to the position.
        {"PROC 1 SLOT 3B", "", "DIMM 3B", 3, 1, "3B", 3},
        {"A123", "", "DIMM 23", 23, 0, "23", 23},
        {"J12", "NODE0 DIMM 7", "DIMM 7", 7, 0, "7", 7},
        {"j4", "", "DIMM 5", 5, 0, "5", 5},
        {"SLOT", "CHANNEL A", "DIMM 5", 5, 0, "5", 5},
    };
    for (const Naming& naming : cases) {
        SCOPED_TRACE(std::string(naming.deviceLocator) + " / " + naming.bankLocator);
        const MemDevice record = Named(naming);
        EXPECT_EQ(record.dimmName, naming.dimmName);
        EXPECT_EQ(record.dimmNumber, naming.dimmNumber);
        EXPECT_EQ(record.bankNumber, naming.bankNumber);
        EXPECT_EQ(record.bankLocator, "Bank " + std::to_string(naming.bankNumber));
        EXPECT_EQ(record.moduleName, naming.moduleName);
        EXPECT_EQ(record.moduleNumber, naming.moduleNumber);
    }
}

TEST(DimmNaming, FormatsALocatorInPlaceGrowingByOneAtMost) {
    MemoryTestComponent component;
    const struct {
        const char* text;
        const char* formatted;
    } cases[] = {{"DIMM01", "DIMM 1"}, {"DIMM", "DIMM "}, {"DIMM 2~DIMM 3", "DIMM 2"}, {"  DIMM 4:1 ", "DIMM 4"}};
    for (const auto& each : cases) {
        // One byte of room beyond the text, and a guard after it that must stay.
        char buffer[24];
        std::memset(buffer, '#', sizeof buffer);
        const std::size_t length = std::strlen(each.text);
        std::memcpy(buffer, each.text, length + 1);
        component.FormatBankDimmString(buffer);
        EXPECT_STREQ(buffer, each.formatted);
        EXPECT_EQ(buffer[length + 2], '#') << each.text;
    }
}

TEST(DimmNaming, NamesEveryRecordOfTheTableAndNoMore) {
    MemoryTestComponent component;
    for (const char* locator : {"DIMM 2", "DIMM 1", "DIMM 9"}) {
        component.pMemDevices[component.MemDeviceCount] = new MemDevice;
        component.pMemDevices[component.MemDeviceCount++]->deviceLocator = locator;
    }
    component.MemDeviceCount = 2;
    component.ParseDimmInfo();
    EXPECT_EQ(component.pMemDevices[0]->dimmName, "DIMM 2");
    EXPECT_EQ(component.pMemDevices[1]->moduleNumber, 1);
    EXPECT_EQ(component.pMemDevices[2]->dimmName, "");
    EXPECT_TRUE(MemDeviceObjectCmp(component.pMemDevices[1], component.pMemDevices[0]));
    EXPECT_FALSE(MemDeviceObjectCmp(component.pMemDevices[0], component.pMemDevices[0]));
}

}  // namespace
