// Admission of the host's calls.
#include "framework/command_gate.h"

namespace {

// Taken in this order. A command waits for its turn, then reads or writes the component; a
// cancellation only reads, so it never queues behind the test that it is meant to stop.
std::mutex turn;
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
            mTurn = std::unique_lock(turn);
            mReading = std::shared_lock(component);
            break;
        case Access::exclusive:
            mTurn = std::unique_lock(turn);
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
