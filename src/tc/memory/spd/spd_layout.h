// Where a serial presence detect image keeps what the component reads: the JEDEC fields it
// decodes, and the error log that the component's own tests keep in the bytes left to the system.
#pragma once

#include <cstdint>

namespace spd {

/// Every image is 256 bytes; nothing is read beyond them.
constexpr int kImageSize = 256;

// JEDEC fields.
constexpr int kMemoryType = 2;
constexpr int kDdr3ModuleType = 3;     // DDR3: module type in the low nibble
constexpr int kAddressing = 4;         // SDRAM addressing
constexpr int kModuleRows = 5;         // DDR2: ranks less one in bits 2-0
constexpr int kVoltages = 6;           // DDR3: bit 0 not 1.5 V operable, bit 1 1.35 V operable
constexpr int kOrganization = 7;       // DDR3 and FB-DIMM: ranks less one in bits 5-3
constexpr int kDdr3MinCycleTime = 12;  // DDR3: tCKmin in units of 1/8 ns
constexpr int kDramWidth = 13;
constexpr int kBanks = 17;
constexpr int kDdr2ModuleType = 20;  // DDR2 and FB-DIMM: module type in the low two bits
constexpr int kDdr2PartNumber = 73;  // 18 bytes
constexpr int kFbdPartNumber = 128;  // 18 bytes
constexpr int kPartNumberLength = 18;
constexpr int kDdr3ManufacturerId = 117;  // two bytes: continuation count, then the JEDEC code

/// The memory type codes of byte 2 that the component tells apart.
enum MemoryType : uint8_t { ddr2 = 8, fbDimm = 9, fbDimmProbe = 10, ddr3 = 11 };

/// Where the SPD error log lies: its signature, its two status bytes and its two counts.
struct ErrorLogLayout {
    uint8_t signature, singleBitStatus, multiBitStatus, singleBitCount, multiBitCount;
};
constexpr ErrorLogLayout kDdr2Log{142, 177, 178, 180, 181};
constexpr ErrorLogLayout kFullyBufferedLog{190, 218, 219, 220, 221};
/// The log's signature: '$', 0x0E, 0x11.
constexpr uint8_t kLogSignature[] = {0x24, 0x0E, 0x11};

}  // namespace spd
