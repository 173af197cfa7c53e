// A memory device's size as the firmware gives it: a word of megabytes or kilobytes, which for a
// module of 32 GiB and more defers to an extended size in megabytes. The host's SMBIOS decoder
// and the memory inventory read it alike.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

struct MemoryDeviceSize {
    uint64_t count = 0;        // 0 is an empty socket
    bool inKilobytes = false;  // else megabytes

    uint64_t Kilobytes() const { return inKilobytes ? count : count * 1024; }
};

/// The size that the word gives, with the extended size where the word defers to it and the
/// structure has one (in tables older than that field, the word means 32767 MB); nothing where
/// the word says the size is unknown.
std::optional<MemoryDeviceSize> DecodeMemoryDeviceSize(uint16_t word, std::optional<uint64_t> extendedSize);

}  // namespace host
