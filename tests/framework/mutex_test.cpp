/*
 * Checks how Mutex and MutexLock wait, give up and word their error. Waiting is measured by the
 * bench machine's counters for sleeps and elapsed milliseconds. Refusal turns a thrown error into
 * its text, so a case compares success and failure alike as strings.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/thread.h"
#include "test_bench.h"

namespace {

// The message of the error that the lock raises, or "locked".
std::string Refusal(const std::function<void()>& lock) {
    try {
        lock();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "locked";
}

class MutexTimes : public testing::Test {
protected:
    bench::Host host;
    bench::Machine& machine = *host.machine;
};

// Starts a thread; the case runs with a second thread.
TEST_F(MutexTimes, GivesUpOnAMutexThatAnotherThreadHolds) {
    Mutex mutex;
    std::mutex signal;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    std::thread holder([&] {
        mutex.Lock(1, 1, "holder");
        std::unique_lock lock(signal);
        // Set only once the mutex is taken, so the main thread can't try it too early. The same
        // thread later unlocks it.
        held = true;
        changed.notify_all();
        // The wait gives up signal while it sleeps, which lets the main thread see held and set
        // release.
        changed.wait(lock, [&] { return release; });
        mutex.Unlock();
    });
    {
        std::unique_lock lock(signal);
        changed.wait(lock, [&] { return held; });
    }
    const int sleepsBefore = machine.sleeps;

    EXPECT_EQ(Refusal([&] { mutex.Lock(2, 17, "f"); }), "Mutex Locking ErrorFile: f   Line: 17");
    // Two seconds are spent as 200 sleeps of 10 ms, 2000 ms in all.
    EXPECT_EQ(machine.sleeps.load() - sleepsBefore, 200);
    EXPECT_EQ(machine.elapsedMS.load(), 2000u);

    {
        const std::lock_guard lock(signal);
        release = true;
        changed.notify_all();
    }
    holder.join();
    EXPECT_EQ(Refusal([&] { mutex.Lock(1, 18, "f"); }), "locked");
    mutex.Unlock();
}

TEST_F(MutexTimes, NoSecondsMeansNoAttempt) {
    Mutex mutex;
    EXPECT_EQ(Refusal([&] { mutex.Lock(0, 3, "g"); }), "Mutex Locking ErrorFile: g   Line: 3");
    EXPECT_EQ(machine.sleeps.load(), 0);
    EXPECT_EQ(Refusal([&] { mutex.Lock(1, 4, "g"); }), "locked") << "the mutex stayed free";
    mutex.Unlock();
}

TEST_F(MutexTimes, ScopedLockHoldsUntilItEndsAndNamesNoFile) {
    Mutex mutex;
    {
        MutexLock lock(mutex, 1, 20);
        EXPECT_EQ(Refusal([&] { MutexLock again(mutex, 1, 21); }), "Mutex Locking ErrorFile: (unknown)   Line: 21");
        lock.Unlock();
        // A second Unlock does nothing, nor does the destructor after it: the mutex can still be
        // locked below.
        lock.Unlock();
        EXPECT_EQ(Refusal([&] { MutexLock again(mutex, 1, 22); }), "locked");
    }
    EXPECT_EQ(Refusal([&] { MutexLock again(mutex, 1, 23); }), "locked");
}

TEST_F(MutexTimes, CopyHasAMutexOfItsOwn) {
    Mutex source;
    source.Lock(1, 5, "h");
    Mutex copy(source);
    EXPECT_EQ(Refusal([&] { copy.Lock(1, 6, "h"); }), "locked");
    // No sleep means that the copy was free at the first try, although source is still held.
    EXPECT_EQ(machine.sleeps.load(), 0);
    copy.Unlock();
    source.Unlock();
}

TEST_F(MutexTimes, LongMessageIsCut) {
    Mutex mutex;
    const std::string file(600, 'x');
    // The file name alone exceeds the limit, so the message ends at 511 characters.
    EXPECT_EQ(Refusal([&] { mutex.Lock(0, 1, file.c_str()); }).size(), 511u);
}

}  // namespace
