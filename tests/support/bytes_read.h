// What this process has read from files so far, as the kernel counts it: a test of how often a
// file is read counts the bytes, whichever way they were read.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace bytes_read {

/// The bytes that this process has read so far.
inline uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string field;
    uint64_t value = 0;
    while (io >> field >> value)
        if (field == "rchar:") return value;
    return 0;
}

}  // namespace bytes_read
