// AMD Opteron: each node's northbridge logs its own machine checks. The logged address and the
// node's DRAM maps give the failing chip select, the syndrome the DIMM of its pair, and the board's
// ECC method how nodes and DIMMs are numbered.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/text.h"
#include "memory/mem_device.h"
#include "memory/private/ecc_syndrome_tables.h"
#include "memory/private/mem_ecc.h"
#include "memory/private/pci_function.h"
#include "memory/total_memory_device.h"

namespace {

// A node's functions at device 0x18 + node.
constexpr int kFirstNodeDevice = 0x18;
constexpr int kHyperTransport = 0, kAddressMap = 1, kDramController = 2, kMiscellaneous = 3;

PciFunction NodeFunction(int node, int function) {
    return {0, kFirstNodeDevice + node, function};
}

constexpr int kNodeId = 0x60;  // hypertransport function; bits 4 to 6 the node count less 1
constexpr uint32_t kNodeCountBits = 0x70;
constexpr int kNodeCountShift = 4;

// Address map: every node's DRAM base and limit, in units of 16 MiB from bit 16.
constexpr int kDramBase = 0x40, kDramLimit = 0x44, kDramRangeStride = 8;
constexpr uint32_t kDramAddressBits = 0xFFFF0000;
constexpr int kInterleaveShift = 8;
constexpr uint32_t kInterleaveBits = 0x7;
// The interleave field: none, or the low 1, 2 or 3 address bits choosing among 2, 4 or 8 nodes.
constexpr uint32_t kNoInterleave = 0, kTwoNodeInterleave = 1, kFourNodeInterleave = 3, kEightNodeInterleave = 7;
constexpr uint32_t kInterleavedAddressBits = 0xFFFFFFF0;

// DRAM controller: the chip selects' base and mask registers.
constexpr int kChipSelects = 8;
constexpr int kChipSelectBase = 0x40, kChipSelectMask = 0x60, kChipSelectStride = 4;
constexpr uint32_t kChipSelectEnabled = 0x1;
// Chip selects 0 and 1 lie on the DIMM pair 7 and 8, 2 and 3 on 5 and 6, down to 6 and 7 on 1 and 2;
// the lower DIMM of the pair.
constexpr int kChipSelectDimm[kChipSelects] = {7, 7, 5, 5, 3, 3, 1, 1};

// Miscellaneous: the northbridge's machine-check status and address.
constexpr int kNbStatusLow = 0x48, kNbStatusHigh = 0x4C, kNbAddressLow = 0x50, kNbAddressHigh = 0x54;
constexpr uint32_t kNbAddressLowBits = 0xFFFFFFF8, kNbAddressHighBits = 0xFF;
// The logged address taken in units of 256 bytes, bits 39 to 8, as the DRAM maps hold it.
constexpr int kAddressUnitShift = 8;
constexpr int kAddressHighShift = 32 - kAddressUnitShift;
// Valid, enabled and address valid, with the corrected or the uncorrected ECC error bit.
constexpr uint32_t kCorrectedEccError = 0x94004000, kUncorrectedEccError = 0xB4002000;
constexpr uint32_t kSyndromeLowBits = 0x7F8000;
constexpr int kSyndromeLowShift = 15;
// Set under chip-kill ECC, whose 16-bit syndrome has its high byte in the top byte of status low.
constexpr uint32_t kChipKillSyndrome = 0x80000;
constexpr uint32_t kSyndromeHighBits = 0xFF000000;
constexpr int kSyndromeHighShift = 16;
// Under 64-bit ECC, address bit 3 tells the upper DIMM of the pair.
constexpr uint32_t kUpperDimmAddressBit = 0x8;

constexpr uint8_t kNoChipSelect = 99;

bool HasEccError(uint32_t statusHigh) {
    return (statusHigh & kCorrectedEccError) == kCorrectedEccError ||
           (statusHigh & kUncorrectedEccError) == kUncorrectedEccError;
}

errNodeRegs ReadNodeRegisters(int node) {
    const PciFunction addressMap = NodeFunction(node, kAddressMap), dram = NodeFunction(node, kDramController),
                      misc = NodeFunction(node, kMiscellaneous);
    errNodeRegs regs{};
    regs.dramBase = addressMap.Dword(kDramBase + kDramRangeStride * node);
    regs.dramLimit = addressMap.Dword(kDramLimit + kDramRangeStride * node);
    for (int cs = 0; cs < kChipSelects; ++cs) {
        regs.csBase[cs] = dram.Dword(kChipSelectBase + kChipSelectStride * cs);
        regs.csMask[cs] = dram.Dword(kChipSelectMask + kChipSelectStride * cs);
    }
    regs.nbStatusLow = misc.Dword(kNbStatusLow);
    regs.nbStatusHigh = misc.Dword(kNbStatusHigh);
    regs.nbAddressLow = misc.Dword(kNbAddressLow) & kNbAddressLowBits;
    regs.nbAddressHigh = misc.Dword(kNbAddressHigh) & kNbAddressHighBits;
    return regs;
}

uint32_t Syndrome(const errNodeRegs& regs) {
    uint32_t syndrome = (regs.nbStatusHigh & kSyndromeLowBits) >> kSyndromeLowShift;
    if ((regs.nbStatusLow & kChipKillSyndrome) != 0)
        syndrome |= (regs.nbStatusLow & kSyndromeHighBits) >> kSyndromeHighShift;
    return syndrome;
}

// How the ECC methods number boards and DIMMs. Method 1 numbers the boards by a fixed map of the
// first four nodes; methods 2 to 4 number them by node and map the DIMMs; under any other method
// the board is marked with bit 7, so that no ordinary record matches it.
constexpr int opteronNodeBoard[] = {1, 0, 2, 3};
constexpr std::array<uint8_t, 8> opteronDimmMap2 = {6, 5, 4, 5, 2, 3, 0, 1};
constexpr std::array<uint8_t, 8> opteronDimmMap3 = {5, 6, 7, 8, 1, 2, 3, 4};
constexpr std::array<uint8_t, 8> opteronDimmMap4 = {7, 8, 5, 6, 3, 4, 1, 2};
constexpr int kUnmappedBoardMark = 0x80;

struct DimmMap {
    int eccMethod;
    const std::array<uint8_t, 8>& dimms;
    int boardOneOffset;  // added on board 1, whose DIMMs follow those of board 0
};
constexpr DimmMap kDimmMaps[] = {{2, opteronDimmMap2, 0}, {3, opteronDimmMap3, 4}, {4, opteronDimmMap4, 4}};

const DimmMap* FindDimmMap(int eccMethod) {
    for (const DimmMap& map : kDimmMaps)
        if (map.eccMethod == eccMethod) return &map;
    return nullptr;
}

std::optional<int> NodeBoard(int node, int eccMethod) {
    if (FindDimmMap(eccMethod) != nullptr) return node;
    if (node >= static_cast<int>(std::size(opteronNodeBoard))) return std::nullopt;
    return eccMethod == 1 ? opteronNodeBoard[node] : opteronNodeBoard[node] | kUnmappedBoardMark;
}

int MapDimm(int dimm, int eccMethod, int board) {
    const DimmMap* map = FindDimmMap(eccMethod);
    if (map == nullptr) return dimm;
    return map->dimms.at(dimm - 1) + (board == 1 ? map->boardOneOffset : 0);
}

// Where a chip-select register holds its part of the address (bits 35-34, 33-25 and 19-13), and
// where the node-relative address, in units of 256 bytes, holds it. The top part is not masked.
struct ChipSelectField {
    int addressShift;
    int registerShift;
    uint32_t bits;
    bool masked;
};
constexpr ChipSelectField kChipSelectFields[] = {{26, 30, 0x3, false}, {17, 21, 0x1FF, true}, {5, 9, 0x7F, true}};

// Traces the search of the records for the decoded board and DIMM, record by record up to the
// first that has them.
void TraceLocationSearch(MemDevice** devices, int count, int board, int dimm) {
    const bool verifySlotModule = board != -1 && dimm != -1;
    dbgprintf("quenl line %d, from 0 to %d, verifySlotModule = %d\n", __LINE__, count, verifySlotModule ? 1 : 0);
    for (int i = 0; devices != nullptr && i < count; ++i) {
        const MemDevice& device = *devices[i];
        if (device.bankNumber == board && device.moduleNumber == dimm) {
            dbgprintf("quenl line %d, Matched slot and moduleNumber\n", __LINE__);
            return;
        }
        if (device.hasSecondRange != 0)
            dbgprintf("quenl line %d, Matched deviceNumber2\n", __LINE__);
        else
            dbgprintf("quenl line %d, Matched nothing\n", __LINE__);
    }
}

}  // namespace

void MemEcc::IsEccPresent_AmdOpteron() {
    const int nodes =
        static_cast<int>((NodeFunction(0, kHyperTransport).Dword(kNodeId) & kNodeCountBits) >> kNodeCountShift) + 1;
    int node = 0;
    while (node < nodes && !HasEccError(NodeFunction(node, kMiscellaneous).Dword(kNbStatusHigh))) ++node;
    if (node == nodes) return;
    mEccFound = true;

    const errNodeRegs regs = ReadNodeRegisters(node);
    mSyndrome = Syndrome(regs);
    std::optional<int> chipSelect;
    for (int cs = 0; cs < kChipSelects && !chipSelect; ++cs)
        if (IsOpteronFailingCs(regs, cs)) chipSelect = cs;
    mChipSelectBit = chipSelect ? static_cast<uint8_t>(*chipSelect & 1) : kNoChipSelect;

    const int eccMethod = mTotalMemoryDevice->mEccMethod;
    const std::optional<int> board = NodeBoard(node, eccMethod);
    if (!board) {
        dbgprintf("quenl line %d, no board is known for node %d under ECC method %d\n", __LINE__, node, eccMethod);
        mBoard = 0;
        mDimm = kUnknownDimm;
        return;
    }
    const int dimm = chipSelect ? MapDimm(GetOpteronFailingDimm(regs, *chipSelect, mSyndrome).dimm, eccMethod, *board)
                                : kUnknownDimm;
    dbgprintf("quenl line %d, node %d, board %d, DIMM %d, syndrome %x\n", __LINE__, node, *board, dimm, mSyndrome);
    TraceLocationSearch(mMemDevices, mMemDeviceCount, *board, dimm);
    if (MatchLocation(*board, dimm)) {
        const PciFunction misc = NodeFunction(node, kMiscellaneous);
        misc.SetDword(kNbStatusLow, 0);
        misc.SetDword(kNbStatusHigh, 0);
    }
}

bool MemEcc::IsOpteronFailingCs(const errNodeRegs& regs, int chipSelect) const {
    const uint32_t csBase = regs.csBase[chipSelect], csMask = regs.csMask[chipSelect];
    if ((csBase & kChipSelectEnabled) == 0) return false;
    const uint32_t base = regs.dramBase & kDramAddressBits, limit = regs.dramLimit & kDramAddressBits;
    const uint32_t interleave = (regs.dramBase >> kInterleaveShift) & kInterleaveBits;
    const uint32_t address = regs.nbAddressHigh << kAddressHighShift | regs.nbAddressLow >> kAddressUnitShift;

    uint32_t relative = address - base;
    switch (interleave) {
        case kTwoNodeInterleave:
        case kFourNodeInterleave:
        case kEightNodeInterleave:
            relative = (address >> std::popcount(interleave)) & kInterleavedAddressBits;
            break;
        case kNoInterleave:
            if ((address & kDramAddressBits) > limit || (address & kDramAddressBits) < base) return false;
            break;
    }
    for (const ChipSelectField& field : kChipSelectFields) {
        const uint32_t difference = ((relative >> field.addressShift) ^ (csBase >> field.registerShift)) & field.bits;
        const uint32_t ignored = field.masked ? (csMask >> field.registerShift) & field.bits : 0;
        if ((difference & ~ignored) != 0) return false;
    }
    return true;
}

failingDimm MemEcc::GetOpteronFailingDimm(const errNodeRegs& regs, int chipSelect, unsigned int syndrome) const {
    const int dimm = kChipSelectDimm[chipSelect];
    if ((regs.nbStatusLow & kChipKillSyndrome) == 0)
        return {dimm + ((regs.nbAddressLow & kUpperDimmAddressBit) != 0 ? 1 : 0), ""};
    const std::optional<std::size_t> index = SyndromeIndexOf(chipKillSyndromes, syndrome);
    if (!index) return {dimm, "Uncorrectable Error"};
    const int symbol = static_cast<int>(*index / kErrorValues);
    return {dimm + (IsSecondDimmSymbol(symbol) ? 1 : 0), chipKillBitNames[*index].data()};
}
