#include "results_output.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace {

// The reason that the first failed write gave, 0 while none has failed: a stream keeps only
// that a write failed, and errno is gone by the time anyone asks.
std::atomic<int> gWriteError{0};

bool WriteFailed() {
    return gWriteError != 0;
}

void NoteFailure(int error) {
    int none = 0;
    gWriteError.compare_exchange_strong(none, error);
}

/// Standard output's buffer: written out when full and on each flush; after a failure, what comes
/// is dropped, and each write fails.
class ResultsBuffer : public std::streambuf {
public:
    ResultsBuffer() { setp(mBuffer, mBuffer + sizeof mBuffer); }

protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain() {
        const char* next = pbase();
        while (next < pptr() && !WriteFailed()) {
            const ssize_t written = write(STDOUT_FILENO, next, static_cast<size_t>(pptr() - next));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                NoteFailure(written < 0 && errno != 0 ? errno : EIO);
                break;
            }
            next += written;
        }
        setp(mBuffer, mBuffer + sizeof mBuffer);
        return !WriteFailed();
    }

    char mBuffer[8192];
};

}  // namespace

void TakeStandardOutput() {
    // Never freed: the standard streams are flushed once more after main has returned.
    static ResultsBuffer* const buffer = new ResultsBuffer;
    std::cout.rdbuf(buffer);
}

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
}

bool ResultsWritten() {
    if (WriteFailed()) return false;
    // With no event asked for, only an error or a hangup is reported: a pipe's writer sees
    // POLLERR once its reader has closed it, a socket POLLHUP; a file or a terminal reports none.
    pollfd output{STDOUT_FILENO, 0, 0};
    if (poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP)) != 0) NoteFailure(EPIPE);
    return !WriteFailed();
}

std::optional<std::string> FlushResults() {
    std::cout.flush();
    // A reader that leaves once it has read everything has lost nothing, as head does after the
    // last line it wanted: what counts is a write that failed, or a reader found gone while
    // results were still to come.
    if (!WriteFailed()) return std::nullopt;
    return std::strerror(gWriteError);
}
