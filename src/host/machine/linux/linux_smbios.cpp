// The Linux machine's SMBIOS: the firmware's own tables where the kernel lets us read them.
#include <algorithm>
#include <span>

#include "host/machine/files.h"
#include "host/machine/linux/kernel_smbios.h"
#include "host/machine/linux/linux_machine.h"
#include "host/smbios/smbios.h"
#include "host/smbios/smbios_entry_point.h"
#include "host/smbios/smbios_structure.h"

namespace host {

namespace {

// Only root may read these two.
constexpr const char* kEntryPointFile = "sys/firmware/dmi/tables/smbios_entry_point";
constexpr const char* kTableFile = "sys/firmware/dmi/tables/DMI";
constexpr size_t kEntryPointMaxBytes = 256;
constexpr size_t kTableMaxBytes = 16 << 20;

// Where a memory device keeps its size.
constexpr uint8_t kMemoryDeviceType = 17;
constexpr size_t kSizeOffset = 0x0C, kExtendedSizeOffset = 0x1C;
constexpr uint64_t kNotInstalled = 0x0000, kSizeUnknown = 0xFFFF, kUseExtendedSize = 0x7FFF;
constexpr uint64_t kExtendedSizeMask = 0x7FFFFFFF;

bool HasSize(const smbios::Structure& device) {
    const std::optional<uint64_t> size = device.Number(kSizeOffset, 2);
    if (!size || *size == kNotInstalled || *size == kSizeUnknown) return false;
    if (*size != kUseExtendedSize) return true;
    return (device.Number(kExtendedSizeOffset, 4).value_or(0) & kExtendedSizeMask) != 0;
}

/// True when the tables list a memory device with a size, within what the decoder reads of
/// them: an entry point that is not sound gives nothing to decode.
bool ListsMemory(const SmbiosTables& tables) {
    const std::optional<smbios::EntryPoint> entryPoint = smbios::ParseEntryPoint(tables.entryPoint);
    if (!entryPoint) return false;
    const auto table = std::span(tables.table).first(std::min<size_t>(tables.table.size(), entryPoint->tableLength));
    const std::vector<smbios::Structure> structures = smbios::WalkTable(table, entryPoint->structureCount);
    return std::any_of(structures.begin(), structures.end(), [](const smbios::Structure& structure) {
        return structure.Type() == kMemoryDeviceType && HasSize(structure);
    });
}

}  // namespace

std::string LinuxMachine::SmbiosXml() {
    std::optional<std::vector<uint8_t>> entryPoint = ReadWholeFile(Path(kEntryPointFile), kEntryPointMaxBytes);
    std::optional<std::vector<uint8_t>> table = ReadWholeFile(Path(kTableFile), kTableMaxBytes);
    if (entryPoint && table) {
        SmbiosTables firmware{std::move(*entryPoint), std::move(*table)};
        if (ListsMemory(firmware)) return DecodeSmbios(firmware, SmbiosDecodeOptions{});
    }
    return DecodeSmbios(BuildKernelSmbios(ReadKernelMemoryFacts(mRoot)), SmbiosDecodeOptions{});
}

}  // namespace host
