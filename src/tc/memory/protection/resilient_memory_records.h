// The fields of the firmware's resilient-memory records that the memory protection tests read,
// and the values they hold. Each field is an unsigned 32-bit little-endian word at a byte offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/little_endian.h"

namespace resmem {

/// A caller's buffer for one record.
constexpr size_t kRecordBytes = 1024;
using RecordBuffer = std::array<unsigned char, kRecordBytes>;

// The configuration record holds a pair of words for each protection mode; the second of the
// pair is non-zero when the mode is configured.
constexpr size_t kRaidConfigured = 24;
constexpr size_t kOnlineSpareConfigured = 28;
constexpr size_t kMirroredConfigured = 104;
// The memory subsystem's status record.
constexpr size_t kSubsystemStatus = 0;
// A cartridge's status record.
constexpr size_t kCartridgeState = 4;
constexpr size_t kCartridgeHealth = 12;
// A DIMM's status record.
constexpr size_t kDimmStatus = 12;

template <class Record>
uint32_t Field(const Record& record, size_t offset) {
    static_assert(sizeof record.bytes == kRecordBytes);
    return static_cast<uint32_t>(LoadLittleEndian(record.bytes, offset, sizeof(uint32_t)));
}

enum DimmStatus : uint32_t {
    kDimmNotPresent = 0,
    kDimmNotInUse = 1,
    kDimmInUse = 2,
    kDimmPastPrefailureThreshold = 9,
};

enum CartridgeState : uint32_t {
    kCartridgeEmpty = 0,
    kCartridgeOffline = 1,
    kCartridgeOnline = 2,
};

enum CartridgeHealth : uint32_t {
    kCartridgeDimmEccError = 1,
    kCartridgeOnlineSpare = 7,
    kCartridgeMirrored = 8,
    kCartridgeRaid = 10,
};

enum SubsystemStatus : uint32_t {
    kMirrorActiveNoFaults = 5,
    kOnlineSpareNoFaults = 7,
    kOnlineSpareFaults = 8,
    kXorActiveNoFaults = 9,
};

}  // namespace resmem
