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
    const host::FileDescriptor place(path, O_PATH);
    struct stat status;
    if (!place.IsOpen() || fstat(place.Get(), &status) != 0) return false;
    // A FIFO or a device is there, and its reader refuses it by name; it is not opened to learn
    // that, for opening some acts on the hardware. What is opened is the file looked at, whatever
    // the name leads to by now.
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return true;
    return place.Reopen(O_RDONLY | O_NONBLOCK | O_NOCTTY).IsOpen();
}
