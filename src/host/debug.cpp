// Debug output: lines to standard error while switched on.

#include "host/text.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "host/format.h"

namespace {

std::atomic<bool> gDebugOutput{false};
// Keeps the lines of two threads from interleaving.
std::mutex gDebugMutex;

}  // namespace

void EnableDebugOutput(bool enable) {
    gDebugOutput.store(enable, std::memory_order_relaxed);
}

bool IsDebugOutputEnabled() {
    return gDebugOutput.load(std::memory_order_relaxed);
}

void dbgprintf(const char* format, ...) {
    if (!IsDebugOutputEnabled()) return;
    va_list arguments;
    va_start(arguments, format);
    const std::string line = host::FormatV(format, arguments);
    va_end(arguments);

    // The caller's text as given: it brings its own line feed.
    const std::lock_guard lock(gDebugMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
