/*
 * Exercises the MemEcc decoder against a PCI configuration space held in memory. A test plants a
 * controller id and its error registers, builds a decoder over a list of DIMM records and compares
 * the found flag, board and DIMM that it leaves. Many tests then read the status register back to
 * see whether the decoder acknowledged the error. Each table case starts from a fresh machine,
 * while the records and the device's ECC method stay as last set. The last tests check the
 * syndrome tables on their own.
 */
#include "memory/private/mem_ecc.h"

#include <gtest/gtest.h>

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/hardware.h"
#include "host/machine/machine.h"
#include "memory/mem_device.h"
#include "memory/private/ecc_syndrome_tables.h"
#include "memory/support/memory_machine.h"
#include "memory/total_memory_device.h"

namespace {

// The address of one PCI function. The ordering by bus, then device, then function is what lets it
// key the map and the set of ControllerMachine.
struct Pci {
    int bus, device, function;
    auto operator<=>(const Pci& other) const {
        return std::tie(bus, device, function) <=> std::tie(other.bus, other.device, other.function);
    }
};

constexpr Pci kHostBridge{0, 0, 0}, kHostBridgeErrors{0, 0, 1};
constexpr Pci kBranchMap{0, 0x10, 1}, kBranchErrors{0, 0x10, 2};

// Node n answers as device 0x18 + n on bus 0, so node 1 is device 0x19. The tests fill function 0
// with the node count, 1 with the address map, 2 with the chip selects and 3 with the error
// registers.
constexpr Pci OpteronNode(int node, int function) {
    return {0, 0x18 + node, function};
}

/// Configuration space of the functions the test fills. A function not filled is absent and reads
/// all ones; a write lands in the register, except that a status register clears the bits written
/// to it, as the controllers' write-one-to-clear registers do.
class ControllerMachine : public host::Machine {
public:
    std::string SmbiosXml() override { return ""; }
    std::optional<uint16_t> MachineId() override { return machineId; }

    // Assembles the bytes lowest first. For an absent function the shift cuts the all-ones value
    // to the width: two bytes give 0xFFFFFFFF >> 16, or 0xFFFF. The width must be 1 to 4, and at()
    // throws for an offset past the 256 bytes.
    uint32_t ReadPciConfig(int bus, int device, int function, int offset, int width) override {
        const auto found = mSpace.find({bus, device, function});
        if (found == mSpace.end()) return 0xFFFFFFFF >> (32 - 8 * width);
        uint32_t value = 0;
        for (int i = 0; i < width; ++i) value |= uint32_t{found->second.at(offset + i)} << (8 * i);
        return value;
    }

    // The write-one-to-clear rule goes by the exact offset of the write. A register holding 0x0081
    // that is written with 0x0001 keeps 0x0080; written with 0x0081 it becomes zero.
    void WritePciConfig(int bus, int device, int function, int offset, int width, uint32_t value) override {
        const Pci where{bus, device, function};
        if (mWriteOneToClear.contains({where, offset})) value = Get(where, offset, width) & ~value;
        Set(where, offset, value, width);
    }

    // Port writes change nothing on this machine. They are kept in order, without their width, for
    // a test to compare.
    void WritePort(uint16_t port, int, uint32_t value) override { portWrites.emplace_back(port, value); }

    // Plants a register directly, past the write-one-to-clear rule. The first call for a function
    // brings it into being with all 256 bytes zero, so its other registers read 0 from then on
    // instead of all ones.
    void Set(Pci where, int offset, uint32_t value, int width = 4) {
        std::array<uint8_t, 256>& bytes = mSpace[where];
        for (int i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
    }
    // Goes through the same read as the decoder, so an absent function gives all ones here too.
    uint32_t Get(Pci where, int offset, int width = 4) {
        return ReadPciConfig(where.bus, where.device, where.function, offset, width);
    }
    void ClearOnWrite(Pci where, int offset) { mWriteOneToClear.insert({where, offset}); }

    // Left empty, the machine has no id to report.
    std::optional<uint16_t> machineId;
    std::vector<std::pair<uint16_t, uint32_t>> portWrites;

private:
    std::map<Pci, std::array<uint8_t, 256>> mSpace;
    std::set<std::pair<Pci, int>> mWriteOneToClear;
};

constexpr uint64_t kMiB = 1024;  // in kilobytes, the records' unit
constexpr uint64_t kGiB = 1024 * kMiB;

// One DIMM as a test describes it. The end is the first kilobyte past the range: 2560 MiB ends
// board 1 DIMM 1 and starts board 1 DIMM 2 in kRecords, and an error at 0xA0000000, exactly 2560
// MiB, is expected on the latter alone.
struct Record {
    int board, dimm;
    uint64_t start, end;  // kilobytes
    // Says whether the second range counts. The bounds below may be filled while this is false,
    // and the decoder must then pass them over.
    bool second = false;
    uint64_t secondStart = 0, secondEnd = 0;
    std::string locator = "DIMM";
};

// Two boards of two DIMMs. 3 GiB to 3.5 GiB is mapped to none; board 0 DIMM 2 keeps a second range
// that it does not claim.
const std::vector<Record> kRecords = {
    {0, 1, 0, 1 * kGiB},
    {0, 2, 1 * kGiB, 2 * kGiB, false, 3584 * kMiB, 4 * kGiB},
    {1, 1, 2 * kGiB, 2560 * kMiB, true, 3584 * kMiB, 4 * kGiB},
    {1, 2, 2560 * kMiB, 3 * kGiB},
};

// A decoder's answer in one value. The defaulted comparison also supplies the equality that
// EXPECT_EQ needs.
struct Named {
    bool found;
    int board, dimm;
    auto operator<=>(const Named&) const = default;
};
// Lets a failed expectation print the three fields by name; it stands in the namespace of Named so
// that the test library finds it.
std::ostream& operator<<(std::ostream& out, const Named& named) {
    return out << "{found " << named.found << ", board " << named.board << ", DIMM " << named.dimm << "}";
}

// What a decoder that has found nothing yet holds: board 0, DIMM 1. It fits only a fresh decoder,
// since a later call without an error leaves the previous board and DIMM in place.
constexpr Named kNone{false, 0, 1};
constexpr int kUnknown = MemEcc::kUnknownDimm;

/// Reaches what the decoder keeps to itself: the controller id and the decoder that nothing selects.
class OpenDecoder : public MemEcc {
public:
    using MemEcc::MemEcc;
    uint32_t ControllerId() const { return mControllerId; }
    // Calls the Greencreek decoder directly, as no controller id leads to it. The flag is lowered
    // first so that a true answer can come only from this call.
    bool IsGreencreekEccPresent() {
        mEccFound = false;
        IsEccPresent_IntelGreencreek();
        return mEccFound;
    }
};

// Holds the records, the device and the installed machine that a decoder works on. The constructor
// sets the default records, and SetUp installs an empty machine before each test body, so a test
// without a table needs no Reset of its own.
class MemEccTest : public testing::Test {
protected:
    MemEccTest() { UseRecords(kRecords); }
    void SetUp() override { Reset(); }

    void UseRecords(const std::vector<Record>& records) {
        // The devices get their full number before any address is taken; growing the vector inside
        // the loop would move them and leave the earlier pointers dangling. For the same reason a
        // decoder has to be made after this call, not before it.
        mDevices.assign(records.size(), MemDevice());
        mPointers.clear();
        for (std::size_t i = 0; i < records.size(); ++i) {
            MemDevice& dimm = mDevices[i];
            const Record& record = records[i];
            dimm.bankNumber = record.board;
            dimm.moduleNumber = record.dimm;
            dimm.startAddr0 = record.start;
            dimm.endAddr0 = record.end;
            dimm.hasSecondRange = record.second ? 1 : 0;
            dimm.startAddr1 = record.secondStart;
            dimm.endAddr1 = record.secondEnd;
            dimm.deviceLocator = record.locator;
            mPointers.push_back(&dimm);
        }
    }

    // Built from the records and device as they stand now. After UseRecords({}) the count is zero.
    OpenDecoder Decoder() { return OpenDecoder(mPointers.data(), static_cast<int>(mPointers.size()), &device); }

    /// A fresh decoder's answer.
    Named Decode() {
        OpenDecoder decoder = Decoder();
        return Result(decoder, decoder.IsEccPresent());
    }
    // Takes the decoder by reference on purpose. Callers pass IsEccPresent() in the same argument
    // list, and the board and DIMM are read only in the body, after that call has run, whatever
    // order the arguments are evaluated in.
    static Named Result(const MemEcc& decoder, bool found) { return {found, decoder.mBoard, decoder.mDimm}; }

    /// An empty configuration space for the next case.
    void Reset() {
        // The plain pointer is taken before the machine is moved away, as the test still needs it
        // to plant registers. It is good until the next Reset, so a reference from Machine() must
        // not be held across one.
        auto fresh = std::make_unique<ControllerMachine>();
        mMachine = fresh.get();
        mInstalled.reset();
        mInstalled.emplace(std::move(fresh));
    }
    ControllerMachine& Machine() { return *mMachine; }

    /// A controller of that id at the host bridge.
    void HostBridge(uint32_t id) { Machine().Set(kHostBridge, 0x00, id); }

    // Carries mEccMethod to the decoder. Reset does not touch it, so a test whose cases differ in
    // the method sets it for each case.
    TotalMemoryDevice device;

private:
    std::vector<MemDevice> mDevices;
    std::vector<MemDevice*> mPointers;
    ControllerMachine* mMachine = nullptr;
    std::optional<memory_test::InstalledMachine> mInstalled;
};

// Values of the id register at offset 0, with the vendor id in the low half and the device id in
// the high half: 0x25788086 is device 0x2578 of vendor 0x8086.
constexpr uint32_t k82875 = 0x25788086, kAlderwood = 0x25848086, kAlderwood2 = 0x25888086;
constexpr uint32_t kTumwater = 0x359E8086, kLindenhurst = 0x35908086, kLindenhurst2 = 0x35928086;
constexpr uint32_t kMukilteo = 0x27788086, kBlackford = 0x25D48086, kGreencreek = 0x25F08086;
constexpr uint32_t kRcc = 0x00171166, kOpteron = 0x11011022;

// Gives each of the three functions probed for a controller its own unknown id. That the decoder
// ends up holding 0x33333333 shows that the branch function is read last, after the other two have
// failed to match.
TEST_F(MemEccTest, AnUnknownControllerHasNoErrorAndTheLastIdReadIsTheBranchDevice) {
    Machine().Set(kHostBridge, 0x00, 0x11111111);
    Machine().Set(OpteronNode(0, 1), 0x00, 0x22222222);
    Machine().Set(kBranchMap, 0x00, 0x33333333);
    OpenDecoder decoder = Decoder();
    EXPECT_EQ(Result(decoder, decoder.IsEccPresent()), kNone);
    EXPECT_EQ(decoder.ControllerId(), 0x33333333u);

    Reset();
    EXPECT_EQ(Decode(), kNone) << "a machine without any of the three functions";
}

// The status stands at 0xC8 and the byte address at 0x58 of the host bridge. Bits 0 and 7 mean an
// error on the 82875, bits 0 and 1 on Alderwood. Address 0x50000000 is 1.25 GiB, inside board 0
// DIMM 2. 0xE8000000 is 3.625 GiB, in the second range of two records, of which only board 1 DIMM
// 1 claims it. 0xC8000000 is 3.125 GiB, in the gap: an error is found, but no DIMM, and the status
// stays.
TEST_F(MemEccTest, AddressDecodersPlaceTheErrorInTheRecordsRangesAndClearOnlyWhatTheyPlace) {
    const struct {
        const char* name;
        uint32_t id;
        uint16_t status;
        uint32_t address;  // bytes
        Named named;
        bool cleared;
    } cases[] = {
        {"82875 without error", k82875, 0x0000, 0x10000000, kNone, false},
        {"82875 other status bits", k82875, 0x0106, 0x10000000, kNone, false},
        {"82875 first range", k82875, 0x0001, 0x10000FFF, {true, 0, 1}, true},
        {"82875 status bit 7", k82875, 0x0080, 0x50000000, {true, 0, 2}, true},
        {"82875 claimed second range", k82875, 0x0001, 0xE8000000, {true, 1, 1}, true},
        {"82875 last kilobyte of a range", k82875, 0x0001, 0x9FFFF000, {true, 1, 1}, true},
        {"82875 no record", k82875, 0x0081, 0xC8000000, {true, 0, kUnknown}, false},
        {"Alderwood status bit 1", kAlderwood, 0x0002, 0xA0000000, {true, 1, 2}, true},
        {"Alderwood status bit 7 only", kAlderwood, 0x0080, 0xA0000000, kNone, false},
        {"Alderwood second id", kAlderwood2, 0x0001, 0x00000400, {true, 0, 1}, true},
        {"Alderwood no record", kAlderwood2, 0x0003, 0xD0000000, {true, 0, kUnknown}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        HostBridge(c.id);
        Machine().Set(kHostBridge, 0xC8, c.status, 2);
        // With this rule the status reaches zero only if the decoder writes the set bits back, so
        // the last expectation tells an acknowledged error from one merely read.
        Machine().ClearOnWrite(kHostBridge, 0xC8);
        Machine().Set(kHostBridge, 0x58, c.address);
        EXPECT_EQ(Decode(), c.named);
        EXPECT_EQ(Machine().Get(kHostBridge, 0xC8, 2), c.cleared ? 0u : c.status);
    }
}

// The error always lies at 1.25 GiB. When several records hold it, the DIMM is unknown, and the
// board is named only if they agree on it: two modules of board 1 give board 1, while boards 1 and
// 2 give 0. The status is still cleared, as records did match. A record with the kernel's locator
// does not count as a module, so alone it names nothing and clears nothing, and beside a real
// module it does not make the answer ambiguous.
TEST_F(MemEccTest, AnAddressOfInterleavedModulesOrOfTheKernelsFiguresNamesNoDimm) {
    const Record kernel{0, 1, 0, 4 * kGiB, false, 0, 0, kKernelMemoryLocator};
    const struct {
        const char* name;
        std::vector<Record> records;
        Named named;
        bool cleared;
    } cases[] = {
        {"two modules of one board", {{0, 1, 0, 2 * kGiB}, {0, 2, 0, 2 * kGiB}}, {true, 0, kUnknown}, true},
        {"modules of two boards", {{1, 1, 0, 2 * kGiB}, {2, 1, 0, 2 * kGiB}}, {true, 0, kUnknown}, true},
        {"a second range beside a first",
         {{1, 1, 0, kGiB, true, kGiB, 2 * kGiB}, {1, 2, kGiB, 2 * kGiB}},
         {true, 1, kUnknown},
         true},
        {"the kernel's figures", {kernel}, {true, 0, kUnknown}, false},
        {"a module beside the kernel's figures", {kernel, {0, 3, kGiB, 2 * kGiB}}, {true, 0, 3}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        UseRecords(c.records);
        HostBridge(k82875);
        Machine().Set(kHostBridge, 0xC8, 0x0001, 2);
        Machine().ClearOnWrite(kHostBridge, 0xC8);
        Machine().Set(kHostBridge, 0x58, 0x50000000);
        EXPECT_EQ(Decode(), c.named);
        EXPECT_EQ(Machine().Get(kHostBridge, 0xC8, 2), c.cleared ? 0u : 0x0001u);
    }
}

// Both calls use one decoder. The first clears the status, so the second finds nothing, yet the
// board and DIMM of the first remain readable.
TEST_F(MemEccTest, AClearedErrorIsReportedOnce) {
    HostBridge(k82875);
    Machine().Set(kHostBridge, 0xC8, 0x0001, 2);
    Machine().ClearOnWrite(kHostBridge, 0xC8);
    Machine().Set(kHostBridge, 0x58, 0x50000000);
    OpenDecoder decoder = Decoder();
    EXPECT_EQ(Result(decoder, decoder.IsEccPresent()), (Named{true, 0, 2}));
    EXPECT_EQ(Result(decoder, decoder.IsEccPresent()), (Named{false, 0, 2})) << "the results stay";
}

// Each half reuses one decoder, so that a DIMM left from the first error would show in the second
// answer. 0xC0000000 is 3 GiB, the end of the last mapped range and thus already outside it.
TEST_F(MemEccTest, AnErrorOutsideTheRecordsIsNotBlamedOnTheDimmBefore) {
    // The address decoders name no DIMM, the location decoders the one they decoded.
    HostBridge(kAlderwood);
    Machine().Set(kHostBridge, 0xC8, 0x0001, 2);
    Machine().ClearOnWrite(kHostBridge, 0xC8);
    Machine().Set(kHostBridge, 0x58, 0xA0000000);
    OpenDecoder byAddress = Decoder();
    EXPECT_EQ(Result(byAddress, byAddress.IsEccPresent()), (Named{true, 1, 2}));
    Machine().Set(kHostBridge, 0xC8, 0x0001, 2);
    Machine().Set(kHostBridge, 0x58, 0xC0000000);
    EXPECT_EQ(Result(byAddress, byAddress.IsEccPresent()), (Named{true, 0, kUnknown}));

    Reset();
    HostBridge(kTumwater);
    Machine().Set(kHostBridgeErrors, 0xB4, 1, 2);
    OpenDecoder byLocation = Decoder();
    EXPECT_EQ(Result(byLocation, byLocation.IsEccPresent()), (Named{true, 0, 2}));
    // This decoder takes the first register that holds an error and does not clear it, so the
    // earlier one has to be emptied by hand or it would win again.
    Machine().Set(kHostBridgeErrors, 0xB4, 0, 2);
    Machine().Set(kHostBridgeErrors, 0xD8, 1, 2);
    EXPECT_EQ(Result(byLocation, byLocation.IsEccPresent()), (Named{true, 1, 4}));
}

// The registers are scanned in steps of four: 0xB0 to 0xBC are DIMMs 1 to 4 of board 0, 0xCC to
// 0xD8 those of board 1. With 0xD0 and 0xB8 both set, 0xB8 comes first and gives board 0 DIMM 3.
// The number follows from the register alone, so a DIMM without a record is named as well.
TEST_F(MemEccTest, TumwaterNamesTheFirstDimmWhoseRegisterHoldsAnError) {
    const struct {
        std::vector<int> registers;
        Named named;
    } cases[] = {
        {{}, kNone},
        {{0xB0}, {true, 0, 1}},
        {{0xBC}, {true, 0, 4}},
        {{0xCC}, {true, 1, 1}},
        {{0xD8}, {true, 1, 4}},  // no record
        {{0xD0, 0xB8}, {true, 0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.registers));
        Reset();
        HostBridge(kTumwater);
        Machine().Set(kHostBridgeErrors, 0x00, 0);  // the error function is there, with no error
        for (const int offset : c.registers) Machine().Set(kHostBridgeErrors, offset, 0x8001, 2);
        EXPECT_EQ(Decode(), c.named);
        for (const int offset : c.registers) EXPECT_EQ(Machine().Get(kHostBridgeErrors, offset, 2), 0x8001u);
    }
}

// Method 1 takes the DIMM from the address bits at 12 and up: 0x2000 gives 2, 0x5000 gives 5, and
// the higher bits of 0x12340000 do not count. Method 2 looks at the mode first. With 0x0010
// address bit 10 chooses DIMM 1 or 3; otherwise the address is held against the boundaries, each
// exclusive, so 64 MiB already belongs to DIMM 2. Mode 0x3000 moves 80 MiB from DIMM 2 to 6. Other
// methods report an error without a DIMM.
TEST_F(MemEccTest, LindenhurstPlacesTheAddressByTheEccMethod) {
    const struct {
        const char* name;
        uint32_t id;
        int method;
        uint16_t status;
        uint32_t address;
        uint16_t mode;
        Named named;
    } cases[] = {
        {"no error", kLindenhurst, 1, 0x0002, 0x2000, 0, kNone},
        {"method 1", kLindenhurst, 1, 0x0001, 0x12340000 | 0x2000, 0, {true, 0, 2}},
        {"method 1, no record", kLindenhurst2, 1, 0x0001, 0x5000, 0, {true, 0, 5}},
        {"address bit 10, clear", kLindenhurst, 2, 0x0001, 0x0800, 0x0010, {true, 0, 1}},
        {"address bit 10, set", kLindenhurst, 2, 0x0001, 0x0400, 0x0010, {true, 0, 3}},
        {"below the first boundary", kLindenhurst, 2, 0x0001, 16 << 20, 0, {true, 0, 1}},
        {"at the first boundary", kLindenhurst, 2, 0x0001, 64 << 20, 0, {true, 0, 2}},
        {"between the first two", kLindenhurst, 2, 0x0001, 80 << 20, 0, {true, 0, 2}},
        {"address bit 31 ignored", kLindenhurst, 2, 0x0001, 0x80000000 | 80 << 20, 0, {true, 0, 2}},
        {"below the last", kLindenhurst, 2, 0x0001, 200 << 20, 0, {true, 0, 4}},
        {"above all", kLindenhurst, 2, 0x0001, 300 << 20, 0, {true, 0, 5}},
        {"both channels in step", kLindenhurst, 2, 0x0001, 80 << 20, 0x3000, {true, 0, 6}},
        {"another method", kLindenhurst, 3, 0x0001, 0x2000, 0, {true, 0, kUnknown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        device.mEccMethod = c.method;
        HostBridge(c.id);
        Machine().Set(kHostBridgeErrors, 0x80, c.status, 2);
        Machine().Set(kHostBridgeErrors, 0xA0, c.address);
        Machine().Set(kHostBridge, 0x9A, c.mode, 2);
        // The DIMMs' upper boundaries in 4 MiB: 64, 128, 192 and 256 MiB.
        for (const auto& [offset, boundary] : {std::pair{0x61, 0x10}, {0x63, 0x20}, {0x65, 0x30}, {0x67, 0x40}})
            Machine().Set(kHostBridge, offset, boundary, 1);
        EXPECT_EQ(Decode(), c.named);
        EXPECT_EQ(Machine().Get(kHostBridgeErrors, 0x80, 2), c.status);
    }
}

// Status bit 0 stands for the channel that starts at DIMM 1, bit 1 for the one that starts at DIMM
// 3, and bit 0 wins when both are set. An address of 0x7F still names that first DIMM; 0x100, or a
// 1 in the upper part at 0xFC, could lie in another row, so the DIMM is unknown.
TEST_F(MemEccTest, MukilteoNamesTheChannelsFirstDimmOnlyWhereTheRowLimitsAreNotNeeded) {
    const struct {
        uint16_t status;
        uint32_t address;
        uint16_t addressHigh;
        Named named;
    } cases[] = {
        {0x0000, 0, 0, kNone},        {0x0001, 0x0000007F, 0, {true, 0, 1}},        {0x0002, 0, 0, {true, 0, 3}},
        {0x0003, 0, 0, {true, 0, 1}}, {0x0001, 0x00000100, 0, {true, 0, kUnknown}}, {0x0002, 0, 1, {true, 0, kUnknown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << ", address " << c.address);
        Reset();
        HostBridge(kMukilteo);
        Machine().Set(kHostBridge, 0xC8, c.status, 2);
        Machine().Set(kHostBridge, 0x58, c.address);
        Machine().Set(kHostBridge, 0xFC, c.addressHigh, 2);
        EXPECT_EQ(Decode(), c.named);
        EXPECT_EQ(Machine().Get(kHostBridge, 0xC8, 2), c.status);
    }
}

// The table of DIMMs per channel is shared by the whole process and outlives the fixture. Emptying
// it in the destructor keeps one test's entries from the next, also after a failed assertion.
class Blackford : public MemEccTest {
protected:
    ~Blackford() override { blackfordMachineDimms().clear(); }
};

// Status bit 29 selects the branch, the locator the channel, and half the rank the place in the
// channel. With 2 a channel, which also holds for an unlisted or missing machine id, rank 3 on
// channel 0 gives 1 + 1 = DIMM 2; branch 1, channel 1, rank 5 gives 1 + 4 + 2 + 0 = DIMM 7. With 4
// a channel the branch becomes the board: channel 1, rank 2 gives 1 + 4 + 1 = DIMM 6 of board 1.
TEST_F(Blackford, NumbersTheDimmByBranchChannelRankAndTheMachinesDimmsPerChannel) {
    constexpr uint16_t kListed4 = 0x0A2C, kListed3 = 0x0B3D, kUnlisted = 0x0C4E;
    blackfordMachineDimms() = {{kListed4, 4}, {kListed3, 3}};
    const struct {
        const char* name;
        std::optional<uint16_t> machineId;
        Pci where;
        uint32_t id;
        uint32_t status;
        uint32_t locator;
        int rank;
        Named named;
    } cases[] = {
        {"no error", kUnlisted, kHostBridge, kBlackford, 0x00000200, 0x1, 2, kNone},
        {"2 a channel", kUnlisted, kHostBridge, kBlackford, 0x00000100, 0x1, 3, {true, 0, 2}},
        {"2 a channel, branch 1", kUnlisted, kHostBridge, kGreencreek, 0x20002000, 0x100, 5, {true, 0, 7}},
        {"2 a channel, channel 0 by bit 16", kUnlisted, kBranchMap, kBlackford, 0x00000001, 0x10000, 0, {true, 0, 1}},
        {"no machine id", std::nullopt, kBranchMap, kGreencreek, 0x00010000, 0x100, 1, {true, 0, 3}},
        {"4 a channel", kListed4, kHostBridge, kBlackford, 0x20000001, 0x100, 2, {true, 1, 6}},
        {"3 a channel", kListed3, kBranchMap, kBlackford, 0x20000001, 0x80, 0, {true, 0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Machine().machineId = c.machineId;
        Machine().Set(c.where, 0x00, c.id);
        Machine().Set(kBranchErrors, 0xA0, c.status);
        Machine().Set(kBranchMap, 0x7C, c.locator);
        // The rank sits in the upper byte of this 16-bit register: rank 3 is written as 0x0300.
        Machine().Set(kBranchMap, 0xE2, static_cast<uint32_t>(c.rank << 8), 2);
        EXPECT_EQ(Decode(), c.named);
    }
}

// Here the status is read from the branch map function, not from the branch error function used by
// the decoder above. Bit 29 gives the board, an upper rank adds 2 to the DIMM and the second
// channel adds 1: status 0x30010000 with rank 0x700 and locator 0x100 makes board 1, DIMM 1 + 2 +
// 1 = 4.
TEST_F(MemEccTest, GreencreekNumbersTheDimmByBranchUpperRankAndChannel) {
    const struct {
        uint32_t status;
        uint16_t rank;
        uint32_t locator;
        Named named;
    } cases[] = {
        {0x000001FF, 0x100, 0x1, kNone},          {0x00002000, 0x000, 0x1, {true, 0, 1}},
        {0x20004000, 0x100, 0x1, {true, 1, 3}},   {0x10008000, 0x000, 0x100, {true, 0, 2}},
        {0x30010000, 0x700, 0x100, {true, 1, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << std::hex << c.status);
        Reset();
        Machine().Set(kBranchMap, 0xA0, c.status);
        Machine().Set(kBranchMap, 0xE2, c.rank, 2);
        Machine().Set(kBranchMap, 0x7C, c.locator);
        OpenDecoder decoder = Decoder();
        EXPECT_EQ(Result(decoder, decoder.IsGreencreekEccPresent()), c.named);
    }
}

// The low nibble of the rows belongs to the first log, the high nibble to the second, which is
// used when the top two bits of the first address are clear. Row 0xA is board 1, row pair 1, thus
// DIMMs 3 and 4; row 6 is board 0, pair 3, thus DIMMs 7 and 8. Check symbols 32 and 33 point to
// the lower DIMM of the pair, 34 and 35 to the upper. The low half of the syndrome is tried before
// the high half, and two unknown halves fall to the lower DIMM.
TEST_F(MemEccTest, RccNamesTheRowPairByItsLogAndTheDimmOfThePairBySyndrome) {
    const struct {
        const char* name;
        uint32_t firstAddress, secondAddress;
        uint8_t rows;
        uint32_t syndrome;
        Named named;
    } cases[] = {
        {"check symbol 32 in the low half", 0x40001000, 0, 0x0A, 0x00000003, {true, 1, 3}},
        {"check symbol 33", 0x80001000, 0, 0x0A, 0x00000050, {true, 1, 3}},
        {"check symbol 34", 0xC0001000, 0, 0x0A, 0x00000500, {true, 1, 4}},
        {"high half, low half unknown", 0x40001000, 0, 0x0A, 0x70001234, {true, 1, 4}},
        {"high half, low half empty", 0x40001000, 0, 0x0B, 0x08000000, {true, 1, 4}},
        {"unknown in both halves", 0x40001000, 0, 0x0A, 0x12345678, {true, 1, 3}},
        {"second log", 0x00001000, 0x2000, 0x6A, 0x08000000, {true, 0, 8}},
        {"second log, first row pair", 0x00001000, 0x2000, 0x0A, 0x00000001, {true, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        HostBridge(kRcc);
        Machine().Set(kHostBridge, 0x4C, 0x00000001);
        Machine().ClearOnWrite(kHostBridge, 0x4C);
        Machine().Set(kHostBridge, 0x60, c.firstAddress);
        Machine().Set(kHostBridge, 0x64, c.secondAddress);
        Machine().Set(kHostBridge, 0x4A, c.rows, 1);
        Machine().Set(kHostBridge, 0xF0, c.syndrome);
        OpenDecoder decoder = Decoder();
        EXPECT_EQ(Result(decoder, decoder.IsEccPresent()), c.named);
        EXPECT_EQ(Machine().Get(kHostBridge, 0x4C), 0u);
        // The decoder's one port write goes to I/O port 0xF0, which is unrelated to the
        // configuration register 0xF0 that holds the syndrome.
        EXPECT_EQ(Machine().portWrites, (std::vector<std::pair<uint16_t, uint32_t>>{{0xF0, 0}}));
        EXPECT_FALSE(decoder.IsEccPresent()) << "cleared";
    }
}

// Opteron nodes of 2 GiB each, node n from n × 2 GiB, with four chip selects of 512 MiB each.
constexpr uint64_t kNodeBytes = 2ull << 30, kChipSelectBytes = 512ull << 20;

// What Plant writes for one error. Cases name only the members that differ from these defaults,
// and must name them in this order, as designated initializers require.
struct OpteronError {
    int node = 0;
    uint64_t address = 0;   // physical
    uint32_t syndrome = 0;  // 8 bits under 64-bit ECC, 16 under chip-kill
    bool chipKill = false;
    uint32_t statusHigh = 0x94004000;  // corrected ECC error
    int interleave = 0;
    // The value -1 matches no chip select, so all four stay enabled.
    int disabledChipSelect = -1;
};

class Opteron : public MemEccTest {
protected:
    // Builds a machine of that many nodes with one error on error.node. The count is stored less
    // one from bit 4 up, so two nodes give 0x10. Each node carries the map of all nodes, and the
    // same four chip selects at addresses counted from its own start.
    void Plant(int nodes, const OpteronError& error) {
        Machine().Set(OpteronNode(0, 1), 0x00, kOpteron);
        Machine().Set(OpteronNode(0, 0), 0x60, static_cast<uint32_t>(nodes - 1) << 4);
        for (int node = 0; node < nodes; ++node) {
            const uint32_t interleave = static_cast<uint32_t>(error.interleave) << 8;
            for (int other = 0; other < nodes; ++other) {
                const uint64_t otherBase = other * kNodeBytes;
                Machine().Set(OpteronNode(node, 1), 0x40 + 8 * other, DramRegister(otherBase) | interleave | 0x3);
                // The limit is the last byte of the node, not the first one after it: node 0 gets
                // 0x7FFFFFFF >> 24 = 0x7F in the upper half, while the base of node 1 gets 0x80.
                Machine().Set(OpteronNode(node, 1), 0x44 + 8 * other, DramRegister(otherBase + kNodeBytes - 1));
            }
            for (int cs = 0; cs < 4; ++cs) {
                const uint64_t start = cs * kChipSelectBytes;  // within the node
                const uint32_t enabled = cs == error.disabledChipSelect ? 0 : 1;
                Machine().Set(OpteronNode(node, 2), 0x40 + 4 * cs, ChipSelectBase(start) | enabled);
                Machine().Set(OpteronNode(node, 2), 0x60 + 4 * cs, ChipSelectMask(kChipSelectBytes));
            }
            // The healthy nodes need explicit zeros. A function that was never filled reads all
            // ones, which would look like an error with every flag set.
            Machine().Set(OpteronNode(node, 3), 0x48, 0);
            Machine().Set(OpteronNode(node, 3), 0x4C, 0);
        }
        const Pci misc = OpteronNode(error.node, 3);
        uint32_t statusLow = 0x00000A3B;
        // Under chip-kill the syndrome is split: its upper byte goes to bits 31 to 24 here, its
        // lower byte to bits 22 to 15 of the high word. 0x2BD1 thus puts 0x2B here and 0xD1 there.
        // Under 64-bit ECC only the lower byte is used.
        if (error.chipKill) statusLow |= 0x80000 | (error.syndrome >> 8) << 24;
        Machine().Set(misc, 0x48, statusLow);
        Machine().Set(misc, 0x4C, error.statusHigh | (error.syndrome & 0xFF) << 15);
        // The 0x5 here and the 0xAB00 below lie outside the address proper. The expected DIMMs
        // come out only if the decoder masks them; bit 3, which tells the two DIMMs of a pair
        // apart, is left alone.
        Machine().Set(misc, 0x50, static_cast<uint32_t>(error.address) | 0x5);
        Machine().Set(misc, 0x54, static_cast<uint32_t>(error.address >> 32) | 0xAB00);
    }

    // These registers have no write-one-to-clear rule in the tests, so both read zero only after
    // zeros were written to them.
    bool StatusCleared(int node) {
        return Machine().Get(OpteronNode(node, 3), 0x48) == 0 && Machine().Get(OpteronNode(node, 3), 0x4C) == 0;
    }

private:
    // Address bits 39 to 24 in bits 31 to 16.
    static uint32_t DramRegister(uint64_t address) { return static_cast<uint32_t>(address >> 24) << 16; }
    // Address bits 35 to 25 in bits 31 to 21, bits 19 to 13 in bits 15 to 9.
    static uint32_t ChipSelectBase(uint64_t address) {
        // Chip select 2 starts at 1 GiB: 2^30 >> 25 is 32, which shifted to bit 21 makes
        // 0x04000000.
        return static_cast<uint32_t>((address >> 25 & 0x7FF) << 21 | (address >> 13 & 0x7F) << 9);
    }
    static uint32_t ChipSelectMask(uint64_t size) {
        // For 512 MiB, (size - 1) >> 25 is 15, so the mask is 0x01E00000 with the seven lower bits
        // 0xFE00 added.
        return static_cast<uint32_t>(((size - 1) >> 25 & 0x1FF) << 21 | 0x7F << 9);
    }
};

// Chip selects 0 and 1 lie on DIMMs 7 and 8, 2 and 3 on DIMMs 5 and 6. Under 64-bit ECC address
// bit 3 picks the DIMM: 0x1230 the lower, 0x1238 the upper. Under chip-kill the symbol picks it,
// whatever the address: symbol 2 names DIMM 5 even at an address ending in 8, and an uncorrectable
// syndrome falls to the lower DIMM. Interleaving over two nodes halves 2 GiB to 1 GiB, which is
// chip select 2 again.
TEST_F(Opteron, FindsTheChipSelectAndTheDimmOfItsPair) {
    constexpr uint64_t kCs2 = 1ull << 30;  // chip select 2 of node 0: DIMMs 5 and 6
    const struct {
        const char* name;
        int nodes;
        OpteronError error;
        int dimm;
    } cases[] = {
        {"64-bit ECC, lower half", 1, {.address = kCs2 + 0x1230}, 5},
        {"64-bit ECC, upper half", 1, {.address = kCs2 + 0x1238}, 6},
        {"chip select 0", 1, {.address = 0x10000000}, 7},
        {"chip select 1", 1, {.address = 0x30000008}, 8},
        {"chip select 3", 1, {.address = 0x70000000}, 5},
        {"uncorrected", 1, {.address = kCs2, .statusHigh = 0xB4002000}, 5},
        {"chip-kill data symbol 2", 1, {.address = kCs2 + 8, .syndrome = 0x0005, .chipKill = true}, 5},
        {"chip-kill data symbol 20", 1, {.address = kCs2, .syndrome = 0x2BD1, .chipKill = true}, 6},
        {"chip-kill check symbol 33", 1, {.address = kCs2, .syndrome = 0x4101 ^ 0x8202, .chipKill = true}, 5},
        {"chip-kill check symbol 34", 1, {.address = kCs2, .syndrome = 0xC441, .chipKill = true}, 6},
        {"chip-kill uncorrectable", 1, {.address = kCs2 + 8, .syndrome = 0x0011, .chipKill = true}, 5},
        {"second node", 2, {.node = 1, .address = kNodeBytes + kCs2 + 8}, 6},
        {"interleaved across two nodes", 1, {.address = 2 * kCs2, .interleave = 1}, 5},
        {"above the node's limit", 2, {.address = kNodeBytes + kCs2}, kUnknown},
        {"disabled chip select", 1, {.address = kCs2, .disabledChipSelect = 2}, kUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        device.mEccMethod = 1;  // boards by the node map, DIMMs as they come
        Plant(c.nodes, c.error);
        // Under method 1 node 0 is board 1 and node 1 is board 0.
        const int board = c.error.node == 0 ? 1 : 0;
        EXPECT_EQ(Decode(), (Named{true, board, c.dimm}));
    }
}

// The same error gets its numbers from the method alone, as there are no records. Method 1 swaps
// the boards of nodes 0 and 1 and has no DIMM for node 4, method 2 takes the node as the board,
// and methods 3 and 4 number the DIMMs on across the nodes, 1 then 5 and 3 then 7. Methods 0 and 7
// keep DIMM 5 and set 0x80 in the board.
TEST_F(Opteron, NumbersBoardsAndDimmsByTheEccMethod) {
    // Chip select 2, lower half: DIMM 5 as it comes.
    const struct {
        int method;
        int nodes;
        int node;
        Named named;
    } cases[] = {
        {1, 2, 0, {true, 1, 5}}, {1, 2, 1, {true, 0, 5}}, {1, 5, 4, {true, 0, kUnknown}}, {2, 2, 0, {true, 0, 2}},
        {2, 2, 1, {true, 1, 2}}, {2, 5, 4, {true, 4, 2}}, {3, 2, 0, {true, 0, 1}},        {3, 2, 1, {true, 1, 5}},
        {4, 2, 0, {true, 0, 3}}, {4, 2, 1, {true, 1, 7}}, {0, 2, 0, {true, 0x81, 5}},     {7, 4, 3, {true, 0x83, 5}},
    };
    UseRecords({});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << ", node " << c.node);
        Reset();
        device.mEccMethod = c.method;
        // From node 3 on the address passes 4 GiB, so these cases also need its upper part: node 4
        // gives 9 GiB, or 0x240000000.
        Plant(c.nodes, {.node = c.node, .address = c.node * kNodeBytes + (1ull << 30)});
        EXPECT_EQ(Decode(), c.named);
        EXPECT_FALSE(StatusCleared(c.node)) << "no record has the DIMM";
    }
}

// The record is matched by board and DIMM number, not by address: its range ends at 1 GiB, where
// the error begins. Eight bytes further the error falls on DIMM 6, which has no record, so it is
// reported but its status stays.
TEST_F(Opteron, ClearsTheNodeStatusOnlyWhenARecordHasTheDimm) {
    UseRecords({{1, 5, 0, 1 * kGiB}});
    device.mEccMethod = 1;
    Plant(2, {.address = 1ull << 30});
    OpenDecoder decoder = Decoder();
    EXPECT_EQ(Result(decoder, decoder.IsEccPresent()), (Named{true, 1, 5}));
    EXPECT_TRUE(StatusCleared(0));
    EXPECT_FALSE(decoder.IsEccPresent());

    Reset();
    Plant(2, {.address = (1ull << 30) + 8});
    EXPECT_EQ(Decode(), (Named{true, 1, 6}));
    EXPECT_FALSE(StatusCleared(0));
}

// Each value spoils the default 0x94004000 in one respect. The first three lack bit 31, 26 or 28;
// the last two have neither bit 14 nor bit 13, the marks of a corrected and an uncorrected ECC
// error.
TEST_F(Opteron, SeesOnlyEccErrorsThatAreValidEnabledAndAddressed) {
    for (const uint32_t statusHigh : {0x14004000u, 0x90004000u, 0x84004000u, 0x94000000u, 0xB4000000u}) {
        SCOPED_TRACE(testing::Message() << std::hex << statusHigh);
        Reset();
        Plant(1, {.address = 1ull << 30, .statusHigh = statusHigh});
        EXPECT_EQ(Decode(), kNone);
    }
}

// A syndrome must lead back to a single symbol and error value, so no entry may repeat, and none
// may be zero, which stands for no error.
TEST(EccSyndromeTables, ChipKillSyndromesAreDistinctAndFollowTheCode) {
    const std::set<uint16_t> distinct(chipKillSyndromes.begin(), chipKillSyndromes.end());
    EXPECT_EQ(distinct.size(), kSyndromeCount);
    EXPECT_FALSE(distinct.contains(0));
    for (int value = 1; value <= kErrorValues; ++value)
        EXPECT_EQ(chipKillSyndromes[SyndromeIndex(2, value)], value) << "symbol 2 is the error value";
    // The code is linear: the entry for value 3 is the exclusive or of those for 1 and 2, 0xE821 ^
    // 0x7C32 = 0x9413. The last check builds value 15 in the same way from the entries for 1, 2, 4
    // and 8.
    EXPECT_EQ(std::vector<uint16_t>(chipKillSyndromes.begin(), chipKillSyndromes.begin() + 3),
              (std::vector<uint16_t>{0xE821, 0x7C32, 0x9413}));
    EXPECT_EQ(chipKillSyndromes[SyndromeIndex(35, 8)], 0x6F88);
    EXPECT_EQ(chipKillSyndromes[SyndromeIndex(35, 15)], 0x7621 ^ 0x9B32 ^ 0xDA44 ^ 0x6F88);
}

// Entries run by symbol, fifteen values each: index 509 is 33 * 15 + 14, symbol 33 with value 15.
// Data bits are numbered within each 64-bit half, so symbol 16 starts again at bit 0 and its value
// 8 is bit 3, while symbol 31 ends at bit 63.
TEST(EccSyndromeTables, ChipKillBitNamesListTheBitsThatEachValueSets) {
    const struct {
        std::size_t index;
        const char* name;
    } cases[] = {
        {2, "0,1"},
        {15, "4"},
        {509, "CB4,5,6,7"},
        {SyndromeIndex(16, 8), "3"},
        {SyndromeIndex(31, 15), "60,61,62,63"},
        {SyndromeIndex(32, 5), "CB0,2"},
    };
    for (const auto& c : cases) EXPECT_STREQ(chipKillBitNames[c.index].data(), c.name) << "entry " << c.index;
}

// Each check symbol owns one nibble of the 16 bits, symbol 32 the lowest: symbol 33 with value 5
// is 0x0050. Data symbols have no entry at all, which differs from an entry of zero.
TEST(EccSyndromeTables, RccSyndromesHoldOnlyTheCheckSymbolsNibbles) {
    for (int symbol = 0; symbol < kEccSymbols; ++symbol) {
        for (int value = 1; value <= kErrorValues; ++value) {
            const std::optional<uint16_t> entry = rccSyndromes[SyndromeIndex(symbol, value)];
            if (symbol < kDataSymbols) {
                EXPECT_FALSE(entry) << "symbol " << symbol;
            } else {
                EXPECT_EQ(entry, value << (4 * (symbol - kDataSymbols))) << "symbol " << symbol;
            }
        }
    }
}

}  // namespace
