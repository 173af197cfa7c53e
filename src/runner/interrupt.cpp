#include "interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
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

// What the signal handler reaches: lock-free words and a descriptor, nothing that it would have
// to lock. The request under way is one word, so that a handler compares and sets it at once: the
// signal and its sender, and whether the watcher has taken it up; 0 while none has come.
std::atomic<uint64_t> gRequest{0};
// When the request came, on the monotonic clock, in nanoseconds.
std::atomic<int64_t> gRequestTime{0};
std::atomic<int> gRequestPipe{-1};
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free);

constexpr uint64_t kTakenUp = uint64_t{1} << 63;
// timeout sends its signal to the runner and then to its process group, and may be held up in
// between for long enough that the watcher has taken up the first; a person's second Ctrl-C comes
// a good deal later than this.
constexpr int64_t kSameInstantNs = 50'000'000;

int64_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

/// The signal, how it was sent and by which process: a terminal's Ctrl-C comes from the kernel,
/// with no process, and kill's from its caller.
uint64_t Sender(const siginfo_t& info) {
    return uint64_t{static_cast<uint8_t>(info.si_signo)} | uint64_t{static_cast<uint16_t>(info.si_code)} << 8 |
           uint64_t{static_cast<uint32_t>(info.si_pid)} << 24;
}

// Only calls that are safe in a signal handler, in both handlers and what they call.
void Say(const char* message, size_t length) {
    const ssize_t ignored = write(STDERR_FILENO, message, length);
    (void)ignored;
}

void Interrupted(int, siginfo_t*, void*) {
    constexpr char kMessage[] = "quenlar: interrupted\n";
    Say(kMessage, sizeof kMessage - 1);
    _exit(exit_status::kInterrupted);
}

void InterruptedAgain() {
    // The first interrupt's note may be followed by a progress line that has no end yet.
    constexpr char kMessage[] = "\nquenlar: interrupted again, stopped at once\n";
    Say(kMessage, sizeof kMessage - 1);
    _exit(exit_status::kInterrupted);
}

/// The handler for every interrupt; while one runs, its thread holds the others back, and another
/// thread may take them.
void HandleInterrupts(void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (const int signal : kInterrupts) sigaddset(&action.sa_mask, signal);
    for (size_t index = 0; index < std::size(kInterrupts); ++index)
        if (!gIgnored[index]) sigaction(kInterrupts[index], &action, nullptr);
}

void RequestCancel(int, siginfo_t* info, void*) {
    const uint64_t sender = Sender(*info);
    const int64_t now = Now();
    uint64_t request = 0;
    if (gRequest.compare_exchange_strong(request, sender)) {
        // Before the watcher can take it up.
        gRequestTime = now;
        const int pipe = gRequestPipe;
        if (pipe >= 0) {
            const ssize_t ignored = write(pipe, &kInterruptByte, 1);
            (void)ignored;
        }
        return;
    }
    // One signal that reaches the runner twice, from the same sender, before the first was taken
    // up or in the same instant, as timeout sends SIGTERM to the runner and again to its process
    // group, is one request; any other is the operator's second.
    const bool same = (request & ~kTakenUp) == sender;
    if (!same || ((request & kTakenUp) != 0 && now - gRequestTime >= kSameInstantNs)) InterruptedAgain();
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
    gRequest = 0;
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
    return gRequest != 0;
}

InterruptRequests::Wake InterruptRequests::Wait(std::chrono::milliseconds timeout) {
    pollfd watched{mRead, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) return Wake::timeout;  // EINTR too: Ctrl-C then shows in the pipe
    char byte = 0;
    if (read(mRead, &byte, 1) != 1) return Wake::timeout;
    if (byte == kStopByte) return Wake::stop;
    // From here on the same signal again, once its instant has passed, is a second interrupt.
    gRequest |= kTakenUp;
    return Wake::interrupt;
}

void InterruptRequests::Stop() {
    const ssize_t ignored = write(mWrite, &kStopByte, 1);
    (void)ignored;
}
