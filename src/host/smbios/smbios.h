// Raw SMBIOS tables (2.x and 3.x) and their decoding into the host's SMBIOS document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/machine/machine.h"

namespace host {

struct SmbiosDecodeOptions {
    /// Decode the OEM types 208 and 227, whose meaning is ours only in structures that a simulated
    /// machine's description lists by hand: every other maker numbers its own structures so too.
    bool oemStructures = false;
};

/// The document of the structures of types 1, 7, 16, 17 and 20 (and 208, 227 when asked), caches
/// largest first. Never reads past a short or broken table; what cannot be decoded is left out.
std::string DecodeSmbios(const SmbiosTables& tables, const SmbiosDecodeOptions& options);

/// Reads a dump in the form that dmidecode --dump-bin writes: the entry point at byte 0 and the
/// table at the address that the entry point gives. Raises a KelError naming the file.
SmbiosTables ReadSmbiosDump(const std::string& path);

/// Builds raw tables behind a 3.0 entry point, for simulated machines and tests.
class SmbiosBuilder {
public:
    /// formatted: the structure's bytes after its four-byte header; strings in order, from 1.
    SmbiosBuilder& Add(uint8_t type, uint16_t handle, const std::vector<uint8_t>& formatted,
                       const std::vector<std::string>& strings = {});
    SmbiosTables Build() const;
    /// The tables as a dump holds them: the entry point at byte 0, the table behind it at byte 32.
    std::vector<uint8_t> BuildDump() const;

private:
    SmbiosTables BuildAt(uint64_t tableAddress) const;

    std::vector<uint8_t> mTable;
};

}  // namespace host
