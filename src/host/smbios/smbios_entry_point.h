// The SMBIOS entry point: the short record that says which version the tables are and where their
// structure table lies. Version 2 has the 31-byte "_SM_" form with a 32-bit table address and an
// exact table length; version 3 the 24-byte "_SM3_" form with a 64-bit address and a maximum length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/machine/machine.h"
#include "host/smbios/smbios_structure.h"

namespace host::smbios {

struct EntryPoint {
    /// Bytes of the entry point itself, as its length field gives them.
    size_t length = 0;
    uint8_t major = 0;
    uint8_t minor = 0;
    uint64_t tableAddress = 0;
    /// Version 2: the table's exact length; version 3: the most it may take.
    uint32_t tableLength = 0;
    /// Version 2 only; 0 when the firmware gives no count.
    uint16_t structureCount = 0;
};

/// The entry point at the start of bytes; nothing when the anchor, a length or a checksum is wrong.
std::optional<EntryPoint> ParseEntryPoint(std::span<const uint8_t> bytes);

/// The structures of the table as far as the entry point's length and count reach; none when the
/// entry point is not sound. They point into tables.
std::vector<Structure> TableStructures(const SmbiosTables& tables);

}  // namespace host::smbios
