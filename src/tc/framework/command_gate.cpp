// Admission of the host's calls.
#include "framework/command_gate.h"

#include <condition_variable>
#include <cstdint>

// A reader-writer lock that admits its callers in the order in which they asked, readers that
// come in a row together. The C library's lets readers in while a writer waits, so that a host
// thread that cancels back to back could keep every command that changes the component waiting
// for ever; and a plain mutex lets a thread that sends back to back take it again before a
// waiting thread wakes.
class OrderedSharedMutex {
public:
    void lock() {
        std::unique_lock guard(mMutex);
        const uint64_t ticket = mNextTicket++;
        mChanged.wait(guard, [&] { return mAdmitted == ticket && !mWriting && mReaders == 0; });
        ++mAdmitted;
        mWriting = true;
    }
    void unlock() {
        {
            const std::lock_guard guard(mMutex);
            mWriting = false;
        }
        mChanged.notify_all();
    }
    void lock_shared() {
        {
            std::unique_lock guard(mMutex);
            const uint64_t ticket = mNextTicket++;
            mChanged.wait(guard, [&] { return mAdmitted == ticket && !mWriting; });
            ++mAdmitted;
            ++mReaders;
        }
        mChanged.notify_all();  // the next in line may be a reader too
    }
    void unlock_shared() {
        bool last = false;
        {
            const std::lock_guard guard(mMutex);
            last = --mReaders == 0;
        }
        if (last) mChanged.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    uint64_t mNextTicket = 0;
    uint64_t mAdmitted = 0;  // the tickets below it have entered
    uint64_t mReaders = 0;
    bool mWriting = false;
};

namespace {

// Taken in this order. A command waits for its turn, then reads or writes the component; a
// cancellation only reads, so it never queues behind the test that it is meant to stop. A
// command that writes the component reaches it only in its turn, so a cancellation waits for at
// most that one command.
OrderedSharedMutex turns;
OrderedSharedMutex component;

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
