#include "results_output.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// The reason that the first failed write gave; the stream keeps only that it failed.
std::atomic<int> gWriteError{0};

}  // namespace

std::string OneLine(const std::string& reply) {
    std::string line;
    line.reserve(reply.size());
    for (const char c : reply) {
        if (c == '\n') {
            line += "&#10;";
        } else if (c == '\r') {
            line += "&#13;";
        } else {
            line += c;
        }
    }
    return line;
}

void PrintXml(const std::string& reply) {
    std::cout << OneLine(reply) << std::endl;
    ResultsWritten();
}

// Called straight after a write, while errno still holds that write's reason.
bool ResultsWritten() {
    if (!std::cout.fail() && std::ferror(stdout) == 0) return true;
    int none = 0;
    if (errno != 0) gWriteError.compare_exchange_strong(none, errno);
    return false;
}

std::optional<std::string> FlushResults() {
    std::cout.flush();
    errno = 0;
    std::fflush(stdout);
    if (ResultsWritten()) return std::nullopt;
    const int error = gWriteError;
    return error != 0 ? std::strerror(error) : "";
}
