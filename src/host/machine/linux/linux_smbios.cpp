// The Linux machine's SMBIOS: the firmware's own tables where the kernel lets us read them.
#include "host/machine/files.h"
#include "host/machine/linux/kernel_smbios.h"
#include "host/machine/linux/linux_machine.h"
#include "host/smbios/smbios.h"

namespace host {

namespace {

// Only root may read these two.
constexpr const char* kEntryPointFile = "sys/firmware/dmi/tables/smbios_entry_point";
constexpr const char* kTableFile = "sys/firmware/dmi/tables/DMI";
constexpr size_t kEntryPointMaxBytes = 256;
constexpr size_t kTableMaxBytes = 16 << 20;

// Where a structure keeps its type and length, and a memory device its size.
constexpr size_t kHeaderBytes = 4;
constexpr size_t kTypeOffset = 0, kLengthOffset = 1;
constexpr uint8_t kMemoryDeviceType = 17, kEndOfTableType = 127;
constexpr size_t kSizeOffset = 0x0C, kExtendedSizeOffset = 0x1C;
constexpr uint16_t kNotInstalled = 0x0000, kSizeUnknown = 0xFFFF, kUseExtendedSize = 0x7FFF;

uint32_t ReadLittleEndian(const std::vector<uint8_t>& bytes, size_t offset, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[offset + i];
    return value;
}

bool HasSize(const std::vector<uint8_t>& table, size_t start, size_t length) {
    if (length < kSizeOffset + 2) return false;
    const uint32_t size = ReadLittleEndian(table, start + kSizeOffset, 2);
    if (size == kNotInstalled || size == kSizeUnknown) return false;
    if (size != kUseExtendedSize) return true;
    return length >= kExtendedSizeOffset + 4 && (ReadLittleEndian(table, start + kExtendedSizeOffset, 4) & 0x7FFFFFFF);
}

/// True when the table lists a memory device with a size. Stops at the first structure that
/// runs past the table.
bool ListsMemory(const std::vector<uint8_t>& table) {
    size_t start = 0;
    while (start + kHeaderBytes <= table.size()) {
        const uint8_t type = table[start + kTypeOffset];
        const size_t length = table[start + kLengthOffset];
        if (length < kHeaderBytes || start + length > table.size() || type == kEndOfTableType) return false;
        if (type == kMemoryDeviceType && HasSize(table, start, length)) return true;
        // The strings follow the formatted area and end with two zero bytes.
        size_t end = start + length;
        while (end + 1 < table.size() && (table[end] != 0 || table[end + 1] != 0)) ++end;
        if (end + 1 >= table.size()) return false;
        start = end + 2;
    }
    return false;
}

}  // namespace

std::string LinuxMachine::SmbiosXml() {
    std::optional<std::vector<uint8_t>> entryPoint = ReadWholeFile(Path(kEntryPointFile), kEntryPointMaxBytes);
    std::optional<std::vector<uint8_t>> table = ReadWholeFile(Path(kTableFile), kTableMaxBytes);
    if (entryPoint && table && ListsMemory(*table)) {
        return DecodeSmbios(SmbiosTables{std::move(*entryPoint), std::move(*table)}, SmbiosDecodeOptions{});
    }
    return DecodeSmbios(BuildKernelSmbios(ReadKernelMemoryFacts(mRoot)), SmbiosDecodeOptions{});
}

}  // namespace host
