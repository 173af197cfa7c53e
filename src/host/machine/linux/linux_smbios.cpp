// The Linux machine's SMBIOS: the firmware's own tables where the kernel lets us read them and
// they place the memory where the memory component looks for it.
#include "host/machine/files.h"
#include "host/machine/linux/kernel_smbios.h"
#include "host/machine/linux/linux_machine.h"
#include "host/smbios/smbios.h"
#include "host/smbios/smbios_entry_point.h"
#include "host/smbios/smbios_system_memory.h"

namespace host {

namespace {

// Only root may read these two.
constexpr const char* kEntryPointFile = "sys/firmware/dmi/tables/smbios_entry_point";
constexpr const char* kTableFile = "sys/firmware/dmi/tables/DMI";
constexpr size_t kEntryPointMaxBytes = 256;
constexpr size_t kTableMaxBytes = 16 << 20;

}  // namespace

std::string LinuxMachine::SmbiosXml() {
    std::optional<std::vector<uint8_t>> entryPoint = ReadWholeFile(Path(kEntryPointFile), kEntryPointMaxBytes);
    std::optional<std::vector<uint8_t>> table = ReadWholeFile(Path(kTableFile), kTableMaxBytes);
    if (entryPoint && table) {
        SmbiosTables firmware{std::move(*entryPoint), std::move(*table)};
        // Tables that list memory devices elsewhere (one hypervisor puts them in an array whose
        // handle is a processor's) would leave the machine without memory to test.
        if (smbios::PlacesSystemMemory(smbios::TableStructures(firmware)))
            return DecodeSmbios(firmware, SmbiosDecodeOptions{});
    }
    return DecodeSmbios(BuildKernelSmbios(ReadKernelMemoryFacts(mRoot)), SmbiosDecodeOptions{});
}

}  // namespace host
