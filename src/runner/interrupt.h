// Ctrl-C, SIGTERM and SIGHUP end the runner at once with status 130, except while tests may run,
// as under run and send: then the first of them asks for the running test to be canceled, and
// for no further command to start, and only a second one ends the runner at once. The same signal
// from the same sender again, before Wait has reported the first or within moments of it, is that
// one again: timeout sends its SIGTERM to the runner and to its process group at once. One that
// the runner was started with ignored stays ignored.
#pragma once

#include <chrono>

void ExitOnInterrupt();

/// While it lives, the first interrupt is a request that Wait reports; one at a time.
class InterruptRequests {
public:
    InterruptRequests();
    InterruptRequests(const InterruptRequests&) = delete;
    InterruptRequests& operator=(const InterruptRequests&) = delete;
    /// An interrupt ends the runner at once again.
    ~InterruptRequests();

    /// True once an interrupt has come.
    bool Requested() const;

    enum class Wake { timeout, interrupt, stop };
    /// Waits up to the timeout for an interrupt or Stop; the interrupt is reported once, and from
    /// then on any other, and the same again once moments have passed, is a second.
    Wake Wait(std::chrono::milliseconds timeout);
    /// Ends the Wait under way, or the next one.
    void Stop();

private:
    int mRead = -1;
    int mWrite = -1;
};
