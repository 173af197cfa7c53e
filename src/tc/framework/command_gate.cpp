// Admission of the host's calls.
#include "framework/command_gate.h"

#include <condition_variable>
#include <cstdint>

// Hands the turn to waiting callers in the order in which they asked for it. A plain mutex lets
// a thread that sends commands back to back take it again before a waiting thread wakes, so that
// another thread's command could wait for all of them.
class CommandTurns {
public:
    void lock() {
        std::unique_lock guard(mMutex);
        const uint64_t ticket = mNextTicket++;
        mServed.wait(guard, [&] { return mServing == ticket; });
    }
    void unlock() {
        {
            const std::lock_guard guard(mMutex);
            ++mServing;
        }
        mServed.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mServed;
    uint64_t mNextTicket = 0;
    uint64_t mServing = 0;
};

namespace {

// Taken in this order. A command waits for its turn, then reads or writes the component; a
// cancellation only reads, so it never queues behind the test that it is meant to stop.
CommandTurns turns;
std::shared_mutex component;

// Set while this thread runs a command, whose locks it then holds already.
thread_local bool insideCommand = false;

}  // namespace

CommandScope::CommandScope(Access access) {
    if (insideCommand) {
        mAdmitted = access == Access::observe;
        return;
    }
    switch (access) {
        case Access::observe:
            mReading = std::shared_lock(component);
            break;
        case Access::run:
            mTurn = std::unique_lock(turns);
            mReading = std::shared_lock(component);
            break;
        case Access::exclusive:
            mTurn = std::unique_lock(turns);
            mWriting = std::unique_lock(component);
            break;
    }
    insideCommand = true;
    mOutermost = true;
}

CommandScope::~CommandScope() {
    if (mOutermost) insideCommand = false;
}

KelError NotAdmitted(const std::string& call) {
    return KelError("Command not allowed", call + " cannot run inside the callback of a running command", "");
}
