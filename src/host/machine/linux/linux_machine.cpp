// The Linux machine's identity, configuration database and free memory.
#include "host/machine/linux/linux_machine.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/errors.h"
#include "host/machine/files.h"
#include "host/machine/linux/kernel_memory.h"
#include "host/text.h"

namespace host {

namespace {

constexpr const char* kSysconfFile = "sysconf.xml";
constexpr size_t kSysconfMaxBytes = 64 << 20;
// Readable by every user, unlike the tables it comes from.
constexpr const char* kProductNameFile = "sys/class/dmi/id/product_name";

}  // namespace

LinuxMachine::LinuxMachine(std::string root) : mRoot(std::move(root)) {
    if (mRoot.empty() || mRoot.back() != '/') mRoot += '/';
}

std::string LinuxMachine::Path(const std::string& relative) const {
    return mRoot + relative;
}

std::string LinuxMachine::SysConfXml() {
    struct stat status;
    if (stat(kSysconfFile, &status) != 0 && errno == ENOENT) return "";
    const WholeFile database = ReadRegularFile(kSysconfFile, kSysconfMaxBytes);
    // A database that is there but cannot be read is not the same as none.
    if (!database.bytes) {
        throw KelError(
            "Configuration Database Not Readable",
            strprintf("%s in the working directory cannot be read: %s.", kSysconfFile, database.problem.c_str()), "");
    }
    return std::string(database.bytes->begin(), database.bytes->end());
}

std::optional<std::string> LinuxMachine::ProductName() {
    std::optional<std::string> name = ReadFirstLine(Path(kProductNameFile));
    if (!name || name->empty()) return std::nullopt;
    return name;
}

uint64_t LinuxMachine::FreeMemory() {
    return ReadFreeMemory(mRoot);
}

bool LinuxMachine::IsIpmiAvailable() {
    const FileDescriptor device(Path("dev/ipmi0"), O_RDWR);
    return device.IsOpen();
}

}  // namespace host
