// The RCC controller (vendor 0x1166, device 0x0017): the failing row pair from its error registers,
// the DIMM of the pair from the syndrome's symbol.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/hardware.h"
#include "memory/private/ecc_syndrome_tables.h"
#include "memory/private/mem_ecc.h"
#include "memory/private/pci_function.h"

namespace {

constexpr PciFunction kController{0, 0, 0};

constexpr int kErrorStatus = 0x4C;  // 32 bits to read; its low 16 bits clear when written back
constexpr uint32_t kEccError = 0x01;

// Two error logs, each an address and a row nibble of the byte at kErrorRows; the first is in use
// when its address has a bit of kFirstLogInUse set.
constexpr int kFirstErrorAddress = 0x60, kSecondErrorAddress = 0x64;
constexpr uint32_t kFirstLogInUse = 0xC0000000;
constexpr int kErrorRows = 0x4A;
constexpr int kSecondRowShift = 4;

constexpr int kRowPairBits = 0x0E;  // the even row of the failing pair, 0 to 14
constexpr int kRowsPerBoard = 8;

constexpr int kSyndrome = 0xF0;  // 32 bits: two 16-bit syndromes
constexpr int kUpperSyndromeShift = 16;
constexpr uint16_t kErrorPort = 0xF0;

}  // namespace

void MemEcc::IsEccPresent_RCC00171166() {
    if ((kController.Dword(kErrorStatus) & kEccError) == 0) return;
    mEccFound = true;
    mErrorAddress = kController.Dword(kFirstErrorAddress);
    int row = kController.Byte(kErrorRows);
    if ((mErrorAddress & kFirstLogInUse) == 0) {
        mErrorAddress = kController.Dword(kSecondErrorAddress);
        row >>= kSecondRowShift;
    }
    row &= kRowPairBits;
    const int board = row / kRowsPerBoard;
    row %= kRowsPerBoard;

    mSyndrome = kController.Dword(kSyndrome);
    int position = 0;
    if (GetBankPosition(static_cast<uint16_t>(mSyndrome), &position) ||
        GetBankPosition(static_cast<uint16_t>(mSyndrome >> kUpperSyndromeShift), &position))
        row += position;
    mBoard = board;
    mDimm = row + 1;

    kController.SetWord(kErrorStatus, kController.Word(kErrorStatus));
    dvmIoportoutb(kErrorPort, 0);
}

bool MemEcc::GetBankPosition(uint16_t syndrome, int* position) const {
    const std::optional<std::size_t> index = SyndromeIndexOf(rccSyndromes, syndrome);
    if (!index) return false;
    *position = IsSecondDimmSymbol(static_cast<int>(*index / kErrorValues)) ? 1 : 0;
    return true;
}
