// Physical addresses from the process's page map. The kernel shows frame numbers only to
// CAP_SYS_ADMIN; to anyone else it gives 0, which must not name a real frame, and so a DIMM.
#include <fcntl.h>
#include <unistd.h>

#include "host/hardware.h"
#include "host/machine/files.h"
#include "host/machine/linux/linux_machine.h"

namespace host {

namespace {

constexpr const char* kPageMap = "proc/self/pagemap";
constexpr uint64_t kPagePresent = uint64_t{1} << 63;
constexpr uint64_t kFrameNumberMask = (uint64_t{1} << 55) - 1;  // bits 54:0

}  // namespace

uint64_t LinuxMachine::PhysicalAddress(const void* address) {
    const auto pageBytes = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const auto virtualAddress = reinterpret_cast<uintptr_t>(address);
    const FileDescriptor pageMap(Path(kPageMap), O_RDONLY);
    uint64_t entry = 0;  // one 64-bit entry per virtual page
    if (!pageMap.ReadAt(&entry, sizeof entry, virtualAddress / pageBytes * sizeof entry)) return kHiddenPhysicalAddress;
    const uint64_t frame = entry & kFrameNumberMask;
    if (!(entry & kPagePresent) || frame == 0) return kHiddenPhysicalAddress;
    return frame * pageBytes + virtualAddress % pageBytes;
}

}  // namespace host
