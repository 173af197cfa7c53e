/*
 * Builds a scratch root laid out like a Linux file system, in which a few links lead to the live
 * kernel trees and the rest are ordinary files. The constructors lay the links first, and every
 * writer creates the directories it needs, so the setters can be called in any order. The const
 * methods change what is on disk, not the object.
 */
#include "memory/support/kernel_trees.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace memory_test {

namespace {

// Relative on purpose: joining an absolute path with / would discard mDirectory and reach the real
// /sys.
constexpr char kEdacControllers[] = "sys/devices/system/edac/mc";

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// sys/devices/system is a real directory with links only for cpu and memory, so edac can be
// created beside them without touching the host's sysfs.
KernelTrees::KernelTrees(const std::optional<MemoryTables>& firmware) {
    std::filesystem::create_directories(mDirectory / "sys/devices/system");
    std::filesystem::create_directory_symlink("/proc", mDirectory / "proc");
    for (const char* subject : {"cpu", "memory"})
        std::filesystem::create_directory_symlink(std::filesystem::path("/sys/devices/system") / subject,
                                                  mDirectory / "sys/devices/system" / subject);
    if (firmware) WriteFirmwareTables(firmware->Tables());
}

KernelTrees::KernelTrees(const host::SmbiosTables& firmware) : KernelTrees(std::nullopt) {
    WriteFirmwareTables(firmware);
}

void KernelTrees::WriteFirmwareTables(const host::SmbiosTables& tables) const {
    std::filesystem::create_directories(mDirectory / "sys/firmware/dmi/tables");
    WriteBytes(mDirectory / "sys/firmware/dmi/tables/smbios_entry_point", tables.entryPoint);
    WriteBytes(mDirectory / "sys/firmware/dmi/tables/DMI", tables.table);
}

void KernelTrees::SetEdacCounter(const std::string& counter, unsigned long long count) const {
    const std::filesystem::path path = mDirectory / kEdacControllers / counter;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << count << "\n";
}

void KernelTrees::SetEdacLabel(const std::string& module, const std::string& label) const {
    const std::filesystem::path directory = mDirectory / kEdacControllers / module;
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "dimm_label") << label << "\n";
}

// Removing a counter that is already gone is no error.
void KernelTrees::RemoveEdacCounter(const std::string& counter) const {
    std::filesystem::remove(mDirectory / kEdacControllers / counter);
}

void KernelTrees::RemoveEdac() const {
    std::filesystem::remove_all(mDirectory / kEdacControllers);
}

}  // namespace memory_test
