// Ctrl-C and termination end the runner at once with status 130, except while tests run: then
// the first Ctrl-C asks for the running test to be canceled, and only a second one ends the
// runner at once.
#pragma once

#include <chrono>

void ExitOnInterrupt();

/// While it lives, the first Ctrl-C is a request that Wait reports; one at a time.
class InterruptRequests {
public:
    InterruptRequests();
    InterruptRequests(const InterruptRequests&) = delete;
    InterruptRequests& operator=(const InterruptRequests&) = delete;
    /// Ctrl-C ends the runner at once again.
    ~InterruptRequests();

    /// True once Ctrl-C has been pressed.
    bool Requested() const;

    enum class Wake { timeout, interrupt, stop };
    /// Waits up to the timeout for Ctrl-C or Stop; Ctrl-C is reported once.
    Wake Wait(std::chrono::milliseconds timeout);
    /// Ends the Wait under way, or the next one.
    void Stop();

private:
    int mRead = -1;
    int mWrite = -1;
};
