#include "host/smbios/smbios_entry_point.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "host/little_endian.h"

namespace host::smbios {
namespace {

// The 2.x entry point ends with an intermediate "_DMI_" record that has a checksum of its own.
namespace v2 {
constexpr std::string_view kAnchor = "_SM_";
constexpr size_t kLength = 0x05, kMajor = 0x06, kMinor = 0x07;
constexpr std::string_view kIntermediateAnchor = "_DMI_";
constexpr size_t kIntermediate = 0x10, kIntermediateLength = 0x0F;
constexpr size_t kTableLength = 0x16, kTableAddress = 0x18, kStructureCount = 0x1C;
// The SMBIOS standard gives 0x1F; firmware of version 2.1 wrote 0x1E, which still holds every field.
constexpr size_t kShortestLength = 0x1E;
}  // namespace v2

namespace v3 {
constexpr std::string_view kAnchor = "_SM3_";
constexpr size_t kLength = 0x06, kMajor = 0x07, kMinor = 0x08;
constexpr size_t kTableMaximum = 0x0C, kTableAddress = 0x10;
constexpr size_t kShortestLength = 0x18;
}  // namespace v3

bool StartsWith(std::span<const uint8_t> bytes, size_t offset, std::string_view anchor) {
    return bytes.size() >= offset + anchor.size() &&
           std::equal(anchor.begin(), anchor.end(), bytes.subspan(offset).begin());
}

// A record is sound when its bytes add up to zero, modulo 256.
bool SumsToZero(std::span<const uint8_t> bytes) {
    return std::accumulate(bytes.begin(), bytes.end(), uint8_t{0},
                           [](uint8_t sum, uint8_t byte) { return static_cast<uint8_t>(sum + byte); }) == 0;
}

// The length that the record at the start of bytes claims, when it is at least the shortest
// and lies wholly within bytes.
std::optional<size_t> ClaimedLength(std::span<const uint8_t> bytes, size_t lengthOffset, size_t shortest) {
    if (bytes.size() <= lengthOffset) return std::nullopt;
    const size_t length = bytes[lengthOffset];
    if (length < shortest || length > bytes.size()) return std::nullopt;
    return length;
}

std::optional<EntryPoint> ParseVersion2(std::span<const uint8_t> bytes) {
    const auto length = ClaimedLength(bytes, v2::kLength, v2::kShortestLength);
    if (!length || !SumsToZero(bytes.first(*length))) return std::nullopt;
    if (!StartsWith(bytes, v2::kIntermediate, v2::kIntermediateAnchor)) return std::nullopt;
    const size_t intermediateLength = std::min(v2::kIntermediateLength, *length - v2::kIntermediate);
    if (!SumsToZero(bytes.subspan(v2::kIntermediate, intermediateLength))) return std::nullopt;
    return EntryPoint{.length = *length,
                      .major = bytes[v2::kMajor],
                      .minor = bytes[v2::kMinor],
                      .tableAddress = LoadLittleEndian(bytes, v2::kTableAddress, 4),
                      .tableLength = static_cast<uint32_t>(LoadLittleEndian(bytes, v2::kTableLength, 2)),
                      .structureCount = static_cast<uint16_t>(LoadLittleEndian(bytes, v2::kStructureCount, 2))};
}

std::optional<EntryPoint> ParseVersion3(std::span<const uint8_t> bytes) {
    const auto length = ClaimedLength(bytes, v3::kLength, v3::kShortestLength);
    if (!length || !SumsToZero(bytes.first(*length))) return std::nullopt;
    return EntryPoint{.length = *length,
                      .major = bytes[v3::kMajor],
                      .minor = bytes[v3::kMinor],
                      .tableAddress = LoadLittleEndian(bytes, v3::kTableAddress, 8),
                      .tableLength = static_cast<uint32_t>(LoadLittleEndian(bytes, v3::kTableMaximum, 4))};
}

}  // namespace

std::optional<EntryPoint> ParseEntryPoint(std::span<const uint8_t> bytes) {
    if (StartsWith(bytes, 0, v3::kAnchor)) return ParseVersion3(bytes);
    if (StartsWith(bytes, 0, v2::kAnchor)) return ParseVersion2(bytes);
    return std::nullopt;
}

std::vector<Structure> TableStructures(const SmbiosTables& tables) {
    const std::optional<EntryPoint> entryPoint = ParseEntryPoint(tables.entryPoint);
    if (!entryPoint) return {};
    const auto table = std::span(tables.table).first(std::min<size_t>(tables.table.size(), entryPoint->tableLength));
    return WalkTable(table, entryPoint->structureCount);
}

}  // namespace host::smbios
