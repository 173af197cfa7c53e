#include "interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "exit_status.h"
#include "runner_error.h"

namespace {

// Ctrl-C, and the requests to end that a service manager or a closed terminal sends: each one
// cancels the running test as Ctrl-C does.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
// Those that the runner was started with ignored stay so, as nohup asks for SIGHUP.
bool gIgnored[std::size(kInterrupts)] = {};

constexpr char kInterruptByte = 'i';
constexpr char kStopByte = 's';

// What the signal handler reaches: a lock-free flag and a descriptor, nothing that it would
// have to lock.
std::atomic<bool> gRequested{false};
std::atomic<int> gRequestPipe{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Only calls that are safe in a signal handler, in all three handlers.
void Say(const char* message, size_t length) {
    const ssize_t ignored = write(STDERR_FILENO, message, length);
    (void)ignored;
}

void Interrupted(int) {
    constexpr char kMessage[] = "quenlar: interrupted\n";
    Say(kMessage, sizeof kMessage - 1);
    _exit(exit_status::kInterrupted);
}

void InterruptedAgain(int) {
    // The first interrupt's note may be followed by a progress line that has no end yet.
    constexpr char kMessage[] = "\nquenlar: interrupted again, stopped at once\n";
    Say(kMessage, sizeof kMessage - 1);
    _exit(exit_status::kInterrupted);
}

/// The handler for every interrupt; while one runs, the others wait.
void HandleInterrupts(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int signal : kInterrupts) sigaddset(&action.sa_mask, signal);
    for (size_t index = 0; index < std::size(kInterrupts); ++index)
        if (!gIgnored[index]) sigaction(kInterrupts[index], &action, nullptr);
}

void RequestCancel(int) {
    // Two interrupts may reach two threads at once, before either handler has put the next one
    // in place: they are one request, not a request and a second one.
    if (gRequested.exchange(true)) return;
    const int pipe = gRequestPipe;
    if (pipe >= 0) {
        const ssize_t ignored = write(pipe, &kInterruptByte, 1);
        (void)ignored;
    }
    HandleInterrupts(InterruptedAgain);
}

}  // namespace

void ExitOnInterrupt() {
    for (size_t index = 0; index < std::size(kInterrupts); ++index) {
        struct sigaction inherited {};
        gIgnored[index] = sigaction(kInterrupts[index], nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN;
    }
    HandleInterrupts(Interrupted);
}

InterruptRequests::InterruptRequests() {
    int ends[2];
    // A full pipe must not stop the handler: a byte waiting in it is request enough.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw RunnerError(std::string("cannot make the pipe for Ctrl-C: ") + std::strerror(errno));
    mRead = ends[0];
    mWrite = ends[1];
    gRequested = false;
    gRequestPipe = mWrite;
    HandleInterrupts(RequestCancel);
}

InterruptRequests::~InterruptRequests() {
    HandleInterrupts(Interrupted);
    gRequestPipe = -1;
    close(mRead);
    close(mWrite);
}

bool InterruptRequests::Requested() const {
    return gRequested;
}

InterruptRequests::Wake InterruptRequests::Wait(std::chrono::milliseconds timeout) {
    pollfd watched{mRead, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) return Wake::timeout;  // EINTR too: Ctrl-C then shows in the pipe
    char byte = 0;
    if (read(mRead, &byte, 1) != 1) return Wake::timeout;
    return byte == kStopByte ? Wake::stop : Wake::interrupt;
}

void InterruptRequests::Stop() {
    const ssize_t ignored = write(mWrite, &kStopByte, 1);
    (void)ignored;
}
