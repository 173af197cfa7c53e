// How the fields of a structure become properties of the SMBIOS document. Each property has two
// texts: the value an operator reads ("1024 MB", "DDR3") and the raw number or string behind it.
// Raw numbers are decimal while they fit a signed 32-bit int and hexadecimal with a trailing H
// beyond, so that a reader of 32-bit decimal text never takes a part of one for the whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/smbios/smbios_structure.h"

namespace host::smbios {

struct Reading {
    std::string value;
    std::string raw;
};

/// One named code of an enumerated field.
struct Code {
    uint8_t code;
    const char* name;
};

struct Field;
/// Reads a field; nothing when the structure ends before it.
using FieldReader = std::optional<Reading> (*)(const Structure&, const Field&);

struct Field {
    uint8_t offset;
    const char* name;
    const char* caption;
    FieldReader read;
    /// The wider field that later versions added for values that this one cannot hold.
    uint8_t wider = 0;
    std::span<const Code> codes = {};
};

namespace read {
std::optional<Reading> String(const Structure&, const Field&);
std::optional<Reading> Byte(const Structure&, const Field&);
std::optional<Reading> Word(const Structure&, const Field&);
/// A byte with a name for each code in the field's codes.
std::optional<Reading> Enumerated(const Structure&, const Field&);
/// A byte in which 0xFF means unknown.
std::optional<Reading> Position(const Structure&, const Field&);
std::optional<Reading> Handle(const Structure&, const Field&);
/// A width in bits, 0xFFFF unknown.
std::optional<Reading> Width(const Structure&, const Field&);
/// A memory device's size word: megabytes, or kilobytes with bit 15 set; 0x7FFF defers to the
/// extended size in the wider field.
std::optional<Reading> DeviceSize(const Structure&, const Field&);
/// The extended size in megabytes, present only while the size word defers to it.
std::optional<Reading> ExtendedSize(const Structure&, const Field&);
/// MT/s; 0xFFFF defers to the wider 32-bit field.
std::optional<Reading> Speed(const Structure&, const Field&);
/// A cache's level, from its configuration word.
std::optional<Reading> CacheLevel(const Structure&, const Field&);
/// A cache size in kilobytes; a word of 0xFFFF defers to the wider 32-bit field.
std::optional<Reading> CacheSize(const Structure&, const Field&);
/// A physical memory array's capacity in kilobytes; 0x80000000 defers to the wider field in bytes.
std::optional<Reading> Capacity(const Structure&, const Field&);
/// A mapped address in kilobytes, in the H form; a starting address of 0xFFFFFFFF defers both
/// start and end to the wider fields in bytes.
std::optional<Reading> MappedAddress(const Structure&, const Field&);
}  // namespace read

/// The cache size word at offset in kilobytes, or the 32-bit size at wider when the word defers to it.
std::optional<uint64_t> CacheKilobytes(const Structure& structure, size_t offset, size_t wider);

/// Decimal while the number fits a signed 32-bit int, else the H form.
std::string NumberText(uint64_t number);
/// Upper-case hexadecimal with a trailing H: "3FFFFFH".
std::string HexText(uint64_t number);
/// A structure handle: "002Fh".
std::string HandleText(uint16_t handle);
/// Each byte as two hexadecimal digits and a blank: "E3 0B 00 12 ".
std::string HexRow(std::span<const uint8_t> bytes);

}  // namespace host::smbios
