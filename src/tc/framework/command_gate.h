// Admission of the host's calls: the component runs one command at a time, but lets a test be
// canceled while it runs, from another thread or from inside the callback of the running command.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <string>

#include "host/errors.h"

enum class Access {
    observe,    // marks a test canceled: beside a test, and inside any callback
    run,        // runs a test: beside cancellations, which it must see
    exclusive,  // may change or delete the component, its devices and their tests
};

class OrderedSharedMutex;

/// Holds what a call needs for as long as it runs, and waits until it can have it. Callers wait
/// in the order in which they came, so none waits for a caller that came after it.
class CommandScope {
public:
    explicit CommandScope(Access access);
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;
    ~CommandScope();

    /// False for a call from inside the callback of a command on this thread, other than a
    /// cancellation: it would wait for that very command to end. Such a call must not run.
    bool Admitted() const { return mAdmitted; }

private:
    std::unique_lock<OrderedSharedMutex> mTurn;  // commands that change or run take turns
    std::shared_lock<OrderedSharedMutex> mReading;
    std::unique_lock<OrderedSharedMutex> mWriting;
    bool mAdmitted = true;
    bool mOutermost = false;
};

/// The error that answers a call that was not admitted.
KelError NotAdmitted(const std::string& call);
