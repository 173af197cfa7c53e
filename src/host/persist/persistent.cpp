// The persistence bases and file presence.

#include <fcntl.h>

#include <bit>
#include <string>

#include "host/files.h"
#include "host/persist.h"

// Primitives are stored as their own bytes, which are the file's little-endian form only here.
static_assert(std::endian::native == std::endian::little);

Persistent::~Persistent() = default;

ptstream::~ptstream() = default;

// Without waiting: a FIFO without a writer opens at once, and its reader refuses it.
bool FileExists(const std::string& path) {
    return host::FileDescriptor(path, O_RDONLY | O_NONBLOCK | O_NOCTTY).IsOpen();
}
