// I/O ports. /dev/port reads and writes one byte at a time, so a 16-bit port, which a device
// may decode only as one access, goes through ioperm and a single inw or outw instead.
#include <fcntl.h>
#include <sys/io.h>

#include "host/machine/all_ones.h"
#include "host/machine/files.h"
#include "host/machine/linux/linux_machine.h"
#include "host/text.h"

namespace host {

namespace {

constexpr const char* kPortDevice = "dev/port";
constexpr int kWordBytes = 2;

/// Access to a range of ports for the calling thread while it lives. Needs CAP_SYS_RAWIO.
class PortPermission {
public:
    PortPermission(uint16_t port, int count) : mPort(port), mCount(count), mGranted(ioperm(port, count, 1) == 0) {}
    PortPermission(const PortPermission&) = delete;
    PortPermission& operator=(const PortPermission&) = delete;
    ~PortPermission() {
        if (mGranted) ioperm(mPort, mCount, 0);
    }
    bool IsGranted() const { return mGranted; }

private:
    uint16_t mPort;
    int mCount;
    bool mGranted;
};

}  // namespace

uint32_t LinuxMachine::ReadPort(uint16_t port, int width) {
    if (width == kWordBytes) {
        const PortPermission permission(port, kWordBytes);
        return permission.IsGranted() ? inw(port) : AllOnes(width);
    }
    const FileDescriptor ports(Path(kPortDevice), O_RDONLY);
    uint8_t value;
    return width == 1 && ports.ReadAt(&value, 1, port) ? value : AllOnes(width);
}

void LinuxMachine::WritePort(uint16_t port, int width, uint32_t value) {
    bool written = false;
    if (width == kWordBytes) {
        const PortPermission permission(port, kWordBytes);
        if (permission.IsGranted()) outw(static_cast<uint16_t>(value), port);
        written = permission.IsGranted();
    } else if (width == 1) {
        const FileDescriptor ports(Path(kPortDevice), O_WRONLY);
        const auto byte = static_cast<uint8_t>(value);
        written = ports.WriteAt(&byte, 1, port);
    }
    // As on a port that nothing decodes, a refused write changes nothing.
    if (!written) dbgprintf("I/O port write refused: port %X, width %d\n", port, width);
}

}  // namespace host
