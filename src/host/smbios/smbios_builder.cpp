#include <numeric>
#include <stdexcept>

#include "host/little_endian.h"
#include "host/smbios/smbios.h"

namespace host {
namespace {

constexpr size_t kHeaderSize = 4;
constexpr size_t kLongestStructure = 0xFF;  // the length field is one byte
constexpr uint8_t kEndOfTable = 127;
constexpr uint16_t kEndHandle = 0xFEFF;

// The 3.0 entry point: anchor, checksum, length, version, document and entry point revisions,
// a reserved byte, the table's maximum size and its address.
constexpr uint8_t kEntryPointLength = 0x18;
constexpr size_t kChecksum = 0x05;
constexpr uint8_t kEntryPointRevision = 1;

// Where a dump's table starts: the entry point, padded to a paragraph boundary.
constexpr size_t kDumpTableOffset = 32;

void Append(std::vector<uint8_t>& table, uint8_t type, uint16_t handle, const std::vector<uint8_t>& formatted,
            const std::vector<std::string>& strings) {
    if (kHeaderSize + formatted.size() > kLongestStructure) {
        throw std::length_error("an SMBIOS structure holds at most 251 bytes after its header");
    }
    table.push_back(type);
    table.push_back(static_cast<uint8_t>(kHeaderSize + formatted.size()));
    AppendLittleEndian(table, handle, 2);
    table.insert(table.end(), formatted.begin(), formatted.end());
    for (const std::string& text : strings) {
        // An empty string or an inner NUL would end the strings early.
        if (text.empty() || text.find('\0') != std::string::npos) {
            throw std::invalid_argument("an SMBIOS string must be non-empty and free of NULs");
        }
        table.insert(table.end(), text.begin(), text.end());
        table.push_back(0);
    }
    if (strings.empty()) table.push_back(0);
    table.push_back(0);
}

}  // namespace

SmbiosBuilder& SmbiosBuilder::Add(uint8_t type, uint16_t handle, const std::vector<uint8_t>& formatted,
                                  const std::vector<std::string>& strings) {
    Append(mTable, type, handle, formatted, strings);
    return *this;
}

SmbiosTables SmbiosBuilder::Build() const {
    return BuildAt(0);  // the table stands in a vector of its own
}

std::vector<uint8_t> SmbiosBuilder::BuildDump() const {
    const SmbiosTables tables = BuildAt(kDumpTableOffset);
    std::vector<uint8_t> dump = tables.entryPoint;
    dump.resize(kDumpTableOffset);
    dump.insert(dump.end(), tables.table.begin(), tables.table.end());
    return dump;
}

SmbiosTables SmbiosBuilder::BuildAt(uint64_t tableAddress) const {
    SmbiosTables tables{.entryPoint = {'_', 'S', 'M', '3', '_', 0, kEntryPointLength, 3, 0, 0, kEntryPointRevision, 0},
                        .table = mTable};
    Append(tables.table, kEndOfTable, kEndHandle, {}, {});
    AppendLittleEndian(tables.entryPoint, tables.table.size(), 4);
    AppendLittleEndian(tables.entryPoint, tableAddress, 8);
    const uint8_t sum = std::accumulate(tables.entryPoint.begin(), tables.entryPoint.end(), uint8_t{0},
                                        [](uint8_t total, uint8_t byte) { return static_cast<uint8_t>(total + byte); });
    tables.entryPoint[kChecksum] = static_cast<uint8_t>(-sum);
    return tables;
}

}  // namespace host
