/*
 * Describes DIMMs as memory records, lets a TotalMemoryDevice write its inventory as XML and
 * compares the element names, captions and values. The records and the simulated machine belong to
 * the fixture, so a test sets driver health, card states or factory mode first and then asks a
 * fresh device. Some results are not in the XML: the inventory also leaves flags in the device,
 * which the tests read afterwards. The last test replaces the query for boards in place by a fixed
 * set and checks the list of installed cards.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/xml.h"
#include "memory/memxml.h"
#include "memory/support/spd_bench.h"
#include "memory/total_memory_device.h"

namespace {

using spd_bench::Child;
using spd_bench::ChildNames;
using spd_bench::PropertyValue;

class DimmInventory : public spd_bench::SpdBench {
protected:
    // Every record gets DIMM number 1, so tests tell modules apart by module name and by position
    // in the record table. Size in kilobytes and size text are set separately and need not agree;
    // tests use that to show which of the two a result comes from.
    MemDevice& AddDimm(int bank, const std::string& module, uint64_t sizeK, const std::string& sizeText = "1024 MB",
                       const std::string& speedText = "667 MHz", const std::string& type = "DDR2") {
        MemDevice& record = AddRecord(bank, 1, "DIMM " + module, sizeK);
        record.moduleName = module;
        record.sizeText = sizeText;
        record.speedText = speedText;
        record.memoryType = type;
        return record;
    }

    // The device is the caller's because GetDimmInfo also fills mCardOnline and mSmallBoardMemory,
    // which must still be readable after the XML is returned.
    XmlObject Inventory(TotalMemoryDevice& device) {
        XmlObject xml;
        device.GetDimmInfo(xml);
        return xml;
    }
};

std::string Caption(const XmlObject& property) {
    return property.GetAttributeValue(xmldef::caption, "");
}

TEST_F(DimmInventory, ListsTheSystemBoardAndEachCardWithItsState) {
    machine.health = true;
    // The keys count cards from 0 while the elements count from 1: key 0 is card1, key 2 is card 3
    // and key 31 is card 32.
    machine.cardStates = {{0, 2}, {2, 1}, {31, 2}};  // card 1 online; card 3, without DIMMs, offline
    AddDimm(0, "1A", 2048, "2 MB");
    AddDimm(0, "2A", 0, "Not installed");
    AddDimm(1, "1", 2045, "2 MB");
    AddDimm(1, "2", 0, "Not installed");
    AddDimm(32, "1", 2048);  // cards beyond 31 are not reported

    TotalMemoryDevice device;
    const XmlObject xml = Inventory(device);
    EXPECT_EQ(ChildNames(xml), (std::vector<std::string>{"systemBoard", "card1"}));

    const XmlObject& board = Child(xml, "systemBoard");
    EXPECT_EQ(Caption(board), "Board 0");
    // The second number is the position in the whole record table, not on the board: the system
    // board takes 0 and 1, so card 1 goes on with 2 and 3.
    EXPECT_EQ(ChildNames(board), (std::vector<std::string>{"memDevice0_0", "memDevice0_1"}));
    EXPECT_EQ(Caption(Child(board, "memDevice0_0")), "DIMM 1A ( DDR2  )");
    EXPECT_EQ(PropertyValue(board, "memDevice0_0"), "2 MB (667 MHz)");
    // An empty socket keeps its element but loses the memory type in the caption, although its
    // record holds DDR2 as well.
    EXPECT_EQ(Caption(Child(board, "memDevice0_1")), "DIMM 2A");
    EXPECT_EQ(PropertyValue(board, "memDevice0_1"), "Not installed");

    const XmlObject& card = Child(xml, "card1");
    EXPECT_EQ(Caption(card), "Board 1");
    EXPECT_EQ(ChildNames(card), (std::vector<std::string>{"card1status", "memDevice1_2", "memDevice1_3"}));
    EXPECT_EQ(Caption(Child(card, "card1status")), "Card 1 Status");
    EXPECT_EQ(PropertyValue(card, "card1status"), "Online");
    EXPECT_EQ(Caption(Child(card, "memDevice1_2")), "DIMM 1 (DDR2)");
    // Modules on a card show the size alone; the speed is added for the system board only.
    EXPECT_EQ(PropertyValue(card, "memDevice1_2"), "2 MB");
    EXPECT_EQ(Caption(Child(card, "memDevice1_3")), "DIMM 2");

    // An assertion rather than an expectation, since the loop below indexes 32 entries. Card 32
    // stays false although its state is the online one.
    ASSERT_EQ(device.mCardOnline.size(), 32u);
    for (std::size_t card = 0; card < 32; ++card) EXPECT_EQ(device.mCardOnline[card], card == 0) << card;
    EXPECT_TRUE(device.mSmallBoardMemory);
}

TEST_F(DimmInventory, NamesEachCardStateTheDriverGives) {
    machine.health = true;
    AddDimm(1, "1", 1048576);
    const struct {
        uint32_t state;
        const char* text;
    } cases[] = {{0, "Empty"}, {1, "Offline"}, {2, "Online"}, {99, "Not Available"}, {3, "Unknown"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        machine.cardStates[0] = c.state;
        TotalMemoryDevice device;
        EXPECT_EQ(PropertyValue(Child(Inventory(device), "card1"), "card1status"), c.text);
    }
    // The state left from the last case is still set, so it is the missing driver that removes the
    // status element.
    machine.health = false;  // without the driver the card has no state
    TotalMemoryDevice device;
    EXPECT_EQ(ChildNames(Child(Inventory(device), "card1")), (std::vector<std::string>{"memDevice1_0"}));
}

TEST_F(DimmInventory, SmallBoardMemoryCountsTheSystemBoardOnly) {
    // The limit lies between 4093 and 4094 kilobytes, summed over the board's modules. A large
    // card does not lift a board of 2048, and a board with nothing in its sockets counts as small
    // too.
    const struct {
        uint64_t boardK, cardK;
        bool small;
    } cases[] = {{4093, 0, true}, {4094, 0, false}, {2048, 1048576, true}, {0, 1048576, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.boardK << " + " << c.cardK);
        ClearRecords();
        AddDimm(0, "1A", c.boardK / 2);
        // The second module takes the odd kilobyte, so the sum is exact: 4093 becomes 2046 + 2047.
        AddDimm(0, "2A", c.boardK - c.boardK / 2);
        AddDimm(1, "1", c.cardK);
        TotalMemoryDevice device;
        Inventory(device);
        EXPECT_EQ(device.mSmallBoardMemory, c.small);
    }
}

TEST_F(DimmInventory, FactoryModeSummarisesSizesAndSpeedsOrNamesAMismatch) {
    machine.factory = true;
    const struct {
        const char* name;
        uint64_t secondK;
        const char *firstSpeed, *secondSpeed;
        const char *sizes, *speeds;
    } cases[] = {
        {"alike", 1048576, "667 MHz", "667 MHz", "1024 MB", "667 MHz"},
        {"sizes differ", 524288, "667 MHz", "667 MHz", "Mismatch", "667 MHz"},
        {"speeds differ", 1048576, "800 MHz", "667 MHz", "1024 MB", "Mismatch"},
        {"a speed of no number fixes nothing", 1048576, "Unknown", "800 MHz", "1024 MB", "800 MHz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecords();
        AddDimm(0, "1A", 1048576, "1024 MB", c.firstSpeed);
        AddDimm(0, "2A", 0, "Not installed", "");  // empty sockets take no part
        // The size text stays "1024 MB" even for 524288 kilobytes, so the expected mismatch can
        // only come from comparing sizeK.
        AddDimm(2, "1", c.secondK, "1024 MB", c.secondSpeed);
        TotalMemoryDevice device;
        const XmlObject xml = Inventory(device);
        EXPECT_EQ(PropertyValue(xml, memxml::installedDimmSizes), c.sizes);
        EXPECT_EQ(PropertyValue(xml, memxml::installedDimmSpeeds), c.speeds);
        EXPECT_EQ(Child(xml, memxml::installedDimmSizes).GetAttributeValue(xmldef::techDetail, ""), "1");
    }
}

TEST_F(DimmInventory, FullyBufferedBoardsNameTheKindWhereTheFirmwareDoesNot) {
    // The suffix is added only if the flag is set and the type does not already name FBD.
    // Otherwise its place stays empty, which leaves two spaces before the bracket.
    const struct {
        bool ddr2Fbd;
        const char *type, *caption;
    } cases[] = {{true, "DDR2", "DIMM 1A ( DDR2 - FBD )"},
                 {true, "DDR2 FBD", "DIMM 1A ( DDR2 FBD  )"},
                 {false, "DDR2", "DIMM 1A ( DDR2  )"}};
    AddDimm(0, "1A", 1048576);
    for (const auto& c : cases) {
        component.pMemDevices[0]->memoryType = c.type;
        TotalMemoryDevice device;
        device.mDdr2Fbd = c.ddr2Fbd;
        EXPECT_EQ(Caption(Child(Child(Inventory(device), "systemBoard"), "memDevice0_0")), c.caption);
    }
}

/// A device whose boards 1 to 4 are in place as the case says.
class BoardsInPlace : public TotalMemoryDevice {
public:
    explicit BoardsInPlace(std::set<unsigned char> boards) : mBoards(std::move(boards)) {}
    // GetCardsInstalled asks this for each board it considers, so the set alone decides which
    // cards are listed.
    bool IsBoardLockedAndAvailable(unsigned char board) override { return mBoards.count(board) != 0; }

private:
    std::set<unsigned char> mBoards;
};

TEST_F(DimmInventory, InstalledCardsAreCountedAndListed) {
    BoardsInPlace none({});
    XmlObject empty;
    none.GetCardsInstalled(empty);
    // With no card in place not even a count of 0 is written.
    EXPECT_TRUE(empty.Children().empty());

    BoardsInPlace two({1, 3, 5});  // board 5 is never asked for
    XmlObject xml;
    two.GetCardsInstalled(xml);
    EXPECT_EQ(ChildNames(xml), (std::vector<std::string>{"cardsInstalled", "memoryCard1", "memoryCard3"}));
    EXPECT_EQ(PropertyValue(xml, "cardsInstalled"), "2");
    EXPECT_EQ(Child(xml, "cardsInstalled").GetAttributeValue(xmldef::techDetail, ""), "");
    EXPECT_EQ(Caption(Child(xml, "memoryCard3")), "Memory Card 3");
    EXPECT_EQ(PropertyValue(xml, "memoryCard3"), "Installed");
    EXPECT_EQ(Child(xml, "memoryCard3").GetAttributeValue(xmldef::techDetail, ""), "1");
}

}  // namespace
