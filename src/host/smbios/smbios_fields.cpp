/*
 * Turns the fields of a structure into pairs of text, one for an operator and one that keeps the
 * number or string behind it. The readers share one signature, so a Field can carry a pointer to
 * the one that suits it, along with its offsets and codes. They fetch through Structure, give
 * nothing when the field is absent, settle special values before units, and leave the spelling to
 * the text helpers.
 */
#include "host/smbios/smbios_fields.h"

#include <algorithm>
#include <cinttypes>
#include <limits>

#include "host/memory_device_size.h"
#include "host/smbios/smbios_sizes.h"
#include "host/text.h"

namespace host::smbios {
namespace {

constexpr uint64_t kWidthUnknown = 0xFFFF;

constexpr uint64_t kSpeedUnknown = 0;
constexpr uint64_t kSpeedExtended = 0xFFFF;

// Cache configuration word: bits 0-2 hold the level less one.
constexpr uint64_t kCacheLevelMask = 0x7;

// Memory device mapped address: the starting address decides for both ends.
constexpr size_t kMappedStart = 0x04;

constexpr uint64_t kPositionUnknown = 0xFF;

constexpr uint64_t kBytesPerKilobyte = 1024;

Reading Unknown(uint64_t raw) {
    return {"Unknown", NumberText(raw)};
}

Reading Same(const std::string& text) {
    return {text, text};
}

// The largest unit that holds the size whole: "768 KB", "6 MB", "48 GB".
std::string KilobyteText(uint64_t kilobytes) {
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
    size_t unit = 0;
    // 6144 KB becomes 6 MB, while 1536 stays in KB because a division would lose the half. Zero
    // would divide evenly at every step, so it is kept out and reads 0 KB; the bound on unit stops
    // at TB.
    while (kilobytes != 0 && kilobytes % 1024 == 0 && unit + 1 < std::size(kUnits)) {
        kilobytes /= 1024;
        ++unit;
    }
    return strprintf("%" PRIu64 " %s", kilobytes, kUnits[unit]);
}

std::string UnitText(uint64_t number, const char* unit) {
    return strprintf("%" PRIu64 " %s", number, unit);
}

}  // namespace

std::optional<uint64_t> CacheKilobytes(const Structure& structure, size_t offset, size_t wider) {
    const auto word = structure.Number(offset, 2);
    if (!word) return std::nullopt;
    // The comparison comes before the masks, since 0xFFFF also has the unit bit set. If the
    // structure ends before the wider field, the word is decoded as it stands, to 32767 units of
    // 64 KB.
    if (*word == kCacheSizeWider) {
        if (const auto dword = structure.Number(wider, 4)) {
            return (*dword & kCacheDwordMask) * (*dword & kCacheDwordCoarse ? kCacheCoarseUnit : 1);
        }
    }
    // A word of 0x8010 has bit 15 set over a count of 16, so 16 * 64 gives 1024 KB; 0x0200 gives
    // 512 KB.
    return (*word & kCacheWordMask) * (*word & kCacheWordCoarse ? kCacheCoarseUnit : 1);
}

std::string NumberText(uint64_t number) {
    if (number <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return strprintf("%" PRIu64, number);
    return HexText(number);
}

std::string HexText(uint64_t number) {
    return strprintf("%" PRIX64 "H", number);
}

std::string HandleText(uint16_t handle) {
    return strprintf("%04Xh", handle);
}

std::string HexRow(std::span<const uint8_t> bytes) {
    std::string row;
    for (const uint8_t byte : bytes) row += strprintf("%02X ", byte);
    return row;
}

namespace read {

std::optional<Reading> String(const Structure& structure, const Field& field) {
    const auto text = structure.String(field.offset);
    if (!text) return std::nullopt;
    // The view points into the table, so the text is copied out. A string index of 0 yields a
    // reading of two empty texts, unlike a missing byte, which yields none.
    return Same(std::string(*text));
}

std::optional<Reading> Byte(const Structure& structure, const Field& field) {
    const auto number = structure.Number(field.offset, 1);
    if (!number) return std::nullopt;
    return Same(NumberText(*number));
}

std::optional<Reading> Word(const Structure& structure, const Field& field) {
    const auto number = structure.Number(field.offset, 2);
    if (!number) return std::nullopt;
    return Same(NumberText(*number));
}

std::optional<Reading> Enumerated(const Structure& structure, const Field& field) {
    const auto number = structure.Number(field.offset, 1);
    if (!number) return std::nullopt;
    const auto named =
        std::find_if(field.codes.begin(), field.codes.end(), [&](const Code& code) { return code.code == *number; });
    // A code that this decoder does not know yet is shown as the number it is.
    const std::string raw = NumberText(*number);
    return Reading{named != field.codes.end() ? named->name : raw, raw};
}

std::optional<Reading> Position(const Structure& structure, const Field& field) {
    const auto number = structure.Number(field.offset, 1);
    if (!number) return std::nullopt;
    if (*number == kPositionUnknown) return Unknown(*number);
    return Same(NumberText(*number));
}

std::optional<Reading> Handle(const Structure& structure, const Field& field) {
    const auto number = structure.Number(field.offset, 2);
    if (!number) return std::nullopt;
    return Same(HandleText(static_cast<uint16_t>(*number)));
}

std::optional<Reading> Width(const Structure& structure, const Field& field) {
    const auto bits = structure.Number(field.offset, 2);
    if (!bits) return std::nullopt;
    if (*bits == kWidthUnknown) return Unknown(*bits);
    return Reading{UnitText(*bits, "bits"), NumberText(*bits)};
}

std::optional<Reading> DeviceSize(const Structure& structure, const Field& field) {
    const auto word = structure.Number(field.offset, 2);
    if (!word) return std::nullopt;
    // Zero is settled before decoding, so that an empty socket is told apart from an unknown size.
    if (*word == 0) return Reading{"No Module Installed", "0"};
    const std::optional<MemoryDeviceSize> size =
        DecodeMemoryDeviceSize(static_cast<uint16_t>(*word), structure.Number(field.wider, 4));
    if (!size) return Unknown(*word);
    // The raw text stays the size word even when the size came from the wider field: it is then
    // 32767, and ExtendedSize gives the megabytes.
    return Reading{UnitText(size->count, size->inKilobytes ? "KB" : "MB"), NumberText(*word)};
}

std::optional<Reading> ExtendedSize(const Structure& structure, const Field& field) {
    // A missing word also compares unequal, so this one test covers both an absent field and a
    // size that does not defer.
    if (structure.Number(field.offset, 2) != kSizeExtended) return std::nullopt;
    const auto extended = structure.Number(field.wider, 4);
    if (!extended) return std::nullopt;
    const uint64_t megabytes = *extended & kExtendedSizeMask;
    return Reading{UnitText(megabytes, "MB"), NumberText(megabytes)};
}

std::optional<Reading> Speed(const Structure& structure, const Field& field) {
    auto speed = structure.Number(field.offset, 2);
    if (!speed) return std::nullopt;
    // Without the wider field the speed stays 0xFFFF, so that the next line reports it as unknown
    // instead of 65535 MT/s.
    if (*speed == kSpeedExtended) speed = structure.Number(field.wider, 4).value_or(*speed);
    if (*speed == kSpeedUnknown || *speed == kSpeedExtended) return Unknown(*speed);
    return Reading{UnitText(*speed, "MT/s"), NumberText(*speed)};
}

std::optional<Reading> CacheLevel(const Structure& structure, const Field& field) {
    const auto configuration = structure.Number(field.offset, 2);
    if (!configuration) return std::nullopt;
    // A configuration of 0x0181 has 1 in its low three bits and so is level 2.
    return Same(NumberText((*configuration & kCacheLevelMask) + 1));
}

std::optional<Reading> CacheSize(const Structure& structure, const Field& field) {
    const auto kilobytes = CacheKilobytes(structure, field.offset, field.wider);
    if (!kilobytes) return std::nullopt;
    return Reading{KilobyteText(*kilobytes), NumberText(*kilobytes)};
}

std::optional<Reading> Capacity(const Structure& structure, const Field& field) {
    auto kilobytes = structure.Number(field.offset, 4);
    if (!kilobytes) return std::nullopt;
    if (*kilobytes == kCapacityExtended) {
        const auto bytes = structure.Number(field.wider, 8);
        // The marker is no capacity in itself, so without the wider field the reading is Unknown,
        // with 80000000H as its raw text.
        if (!bytes) return Unknown(*kilobytes);
        kilobytes = *bytes / kBytesPerKilobyte;
    }
    return Reading{KilobyteText(*kilobytes), NumberText(*kilobytes)};
}

std::optional<Reading> MappedAddress(const Structure& structure, const Field& field) {
    std::optional<uint64_t> kilobytes;
    // The starting address is tested even when the field is the ending address, as both switch
    // form together. An extended end of 0xFFFFFFFF bytes gives 3FFFFFH, the kilobyte that holds
    // the last byte.
    if (structure.Number(kMappedStart, 4) == kMappedExtended) {
        // The extended addresses count bytes; the end is that of the range's last byte.
        if (const auto bytes = structure.Number(field.wider, 8)) kilobytes = *bytes / kBytesPerKilobyte;
    } else {
        kilobytes = structure.Number(field.offset, 4);
    }
    if (!kilobytes) return std::nullopt;
    return Same(HexText(*kilobytes));
}

}  // namespace read
}  // namespace host::smbios
