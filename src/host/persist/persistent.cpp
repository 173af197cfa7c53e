// The persistence bases and file presence.

#include <fcntl.h>
#include <sys/stat.h>

#include <bit>
#include <string>

#include "host/files.h"
#include "host/persist.h"

// Primitives are stored as their own bytes, which are the file's little-endian form only here.
static_assert(std::endian::native == std::endian::little);

Persistent::~Persistent() = default;

ptstream::~ptstream() = default;

bool FileExists(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return false;
    // A FIFO or a device is there, and its reader refuses it by name; it is not opened to learn
    // that, for opening some acts on the hardware.
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return true;
    return host::FileDescriptor(path, O_RDONLY | O_NONBLOCK | O_NOCTTY).IsOpen();
}
