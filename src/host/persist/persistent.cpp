// The persistence bases and file presence.

#include <bit>
#include <fstream>
#include <string>

#include "host/persist.h"

// Primitives are stored as their own bytes, which are the file's little-endian form only here.
static_assert(std::endian::native == std::endian::little);

Persistent::~Persistent() = default;

ptstream::~ptstream() = default;

bool FileExists(const std::string& path) {
    const std::ifstream file(path, std::ios::binary);
    return file.is_open();
}
