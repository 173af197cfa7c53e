// Dumps in the form that dmidecode --dump-bin writes: the entry point at byte 0 and the table at
// the address that the entry point gives, which the dump rewrites to the table's file offset.

#include <algorithm>

#include "host/errors.h"
#include "host/machine/files.h"
#include "host/smbios/smbios.h"
#include "host/smbios/smbios_entry_point.h"

namespace host {
namespace {

// A version 2 table is at most 64 KB; firmware's version 3 tables are no larger in practice, and
// anything far beyond is not a dump at all.
constexpr size_t kLargestDump = 1 << 20;

KelError DumpError(const std::string& path, const std::string& reason) {
    return KelError("SMBIOS Dump Not Readable", path + ": " + reason, "");
}

std::vector<uint8_t> ReadDumpFile(const std::string& path) {
    WholeFile dump = ReadRegularFile(path, kLargestDump);
    if (!dump.bytes) throw DumpError(path, dump.problem + ".");
    return std::move(*dump.bytes);
}

}  // namespace

SmbiosTables ReadSmbiosDump(const std::string& path) {
    const std::vector<uint8_t> file = ReadDumpFile(path);
    const auto entryPoint = smbios::ParseEntryPoint(file);
    if (!entryPoint) throw DumpError(path, "the file does not begin with a sound SMBIOS entry point.");
    if (entryPoint->tableAddress < entryPoint->length || entryPoint->tableAddress >= file.size()) {
        throw DumpError(path, "the entry point places the table outside the file.");
    }
    const auto table = file.begin() + static_cast<std::ptrdiff_t>(entryPoint->tableAddress);
    const size_t available = static_cast<size_t>(file.end() - table);
    // Version 2 gives the table's length and version 3 only a bound, which a dump may fall short of.
    if (entryPoint->major < 3 && entryPoint->tableLength > available) {
        throw DumpError(path, "the file ends before the table that its entry point describes.");
    }
    const size_t length = std::min<size_t>(entryPoint->tableLength, available);
    return SmbiosTables{.entryPoint = {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(entryPoint->length)},
                        .table = {table, table + static_cast<std::ptrdiff_t>(length)}};
}

}  // namespace host
