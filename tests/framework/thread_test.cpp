/*
 * Checks how a thread is started, ended and reported on, first with a manager that starts none and
 * then with real threads. In the first part the test calls PhoWrapper itself, on its own thread,
 * and RecordingManager keeps what the wrapper hands to the exit event. In the second part Worker
 * stores a value, throws, or blocks until it is canceled, and the cases look at what IsFinished
 * says afterwards.
 */
#include "framework/thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// A manager that records what it is asked to do and starts no thread.
class RecordingManager : public ThreadPhoManager {
public:
    using ThreadPhoManager::ThreadPhoManager;

    bool StartThread(void* argument) override {
        // Has to be kept, because PhoWrapper later passes it to the routine.
        mArgument = argument;
        ++starts;
        return startSucceeds;
    }
    bool CancelThread() override { return true; }
    void WaitForThreadCompletion() override {}
    void ThreadExitEvent(void* result) override {
        exited = true;
        exitResult = result;
    }

    int starts = 0;
    bool startSucceeds = true;
    bool exited = false;
    void* exitResult = nullptr;
};

// Returning the argument shows in one go that it reached the routine and that the result came
// back.
void* Echo(void* argument) {
    return argument;
}
void* Throws(void*) {
    throw std::runtime_error("work failed");
}

TEST(ThreadManager, SetAttrChangesExactlyTheBitsNamed) {
    const struct {
        int word;
        int bits;
        bool on;
        // The word expected at the end: 3 without bit 2 is 1, 1 with bit 2 is 3, and an empty mask
        // changes nothing.
        int result;
    } cases[] = {
        {ThreadPhoManager::Detached, ThreadPhoManager::Detached, false, 0},
        {3, 2, false, 1},
        {1, 2, true, 3},
        {0, 0, true, 0},
    };
    for (const auto& c : cases) {
        RecordingManager manager(Echo);
        // Clears whatever the constructor set, so that each case begins from zero.
        manager.SetAttr(~0, false);
        manager.SetAttr(c.word, true);
        manager.SetAttr(c.bits, c.on);
        EXPECT_EQ(manager.GetAttr(c.result), c.result != 0) << c.word << " " << c.bits;
        EXPECT_FALSE(manager.GetAttr(~c.result)) << c.word << " " << c.bits;
    }
}

TEST(ThreadManager, ExecuteStartsOnlyAnIdleManager) {
    RecordingManager manager(Echo);
    EXPECT_TRUE(manager.Execute(nullptr));
    EXPECT_EQ(manager.GetState(), 1);
    // The state is already 1, so this is refused without a second call of StartThread.
    EXPECT_FALSE(manager.Execute(nullptr));
    EXPECT_EQ(manager.starts, 1);

    RecordingManager failing(Echo);
    failing.startSucceeds = false;
    EXPECT_FALSE(failing.Execute(nullptr));
    // A failed start leaves the state at 0, that of an idle manager.
    EXPECT_EQ(failing.GetState(), 0);
}

TEST(ThreadManager, WrapperEndsTheThreadWithTheRoutinesResultOrNull) {
    int value = 0;
    RecordingManager echo(Echo);
    ASSERT_TRUE(echo.Execute(&value));
    EXPECT_EQ(ThreadPhoManager::PhoWrapper(&echo), &value);
    EXPECT_EQ(echo.exitResult, &value);
    EXPECT_EQ(echo.GetState(), 0);

    RecordingManager throwing(Throws);
    ASSERT_TRUE(throwing.Execute(&value));
    // The wrapper catches what the routine throws and still reports the exit, with a null result.
    EXPECT_EQ(ThreadPhoManager::PhoWrapper(&throwing), nullptr);
    EXPECT_TRUE(throwing.exited);
    EXPECT_EQ(throwing.exitResult, nullptr);
    EXPECT_EQ(throwing.GetState(), 0);

    // With no routine there is nothing to run: the wrapper returns null and sends no exit event.
    RecordingManager empty(nullptr);
    EXPECT_EQ(ThreadPhoManager::PhoWrapper(&empty), nullptr);
    EXPECT_FALSE(empty.exited);
}

// The cases below start threads.

class Worker : public Thread {
public:
    enum class Work { store, fail, block };
    explicit Worker(Work work) : mWork(work) {}
    // Waits here, while stored and mPipe still exist; in the base destructor they would be gone
    // with run perhaps still using them. A blocking worker must be canceled first, or this never
    // returns. It may be the second wait for the same thread, or one for a thread never started.
    ~Worker() override { WaitForExit(); }

    void run() override {
        switch (mWork) {
            case Work::store:
                stored = 42;
                return;
            case Work::fail:
                throw std::runtime_error("work failed");
            case Work::block: {
                // Read blocks until cancelled; nothing is ever written to the pipe.
                char byte;
                [[maybe_unused]] const ssize_t got = read(mPipe[0], &byte, 1);
                return;
            }
        }
    }

    int stored = 0;

private:
    struct Pipe {
        Pipe() { [[maybe_unused]] const int made = pipe(ends); }
        ~Pipe() {
            close(ends[0]);
            close(ends[1]);
        }
        int operator[](int end) const { return ends[end]; }
        // Stays -1 if pipe fails; read and close then just return an error instead of acting on a
        // descriptor that belongs to something else.
        int ends[2] = {-1, -1};
    };

    Work mWork;
    Pipe mPipe;
};

TEST(Thread, RunsItsWorkOnceAndSaysWhenItIsDone) {
    Worker worker(Worker::Work::store);
    EXPECT_FALSE(worker.IsFinished());
    ASSERT_TRUE(worker.start());
    EXPECT_FALSE(worker.start()) << "once per object";
    worker.WaitForExit();
    EXPECT_TRUE(worker.IsFinished());
    EXPECT_EQ(worker.stored, 42);
}

TEST(Thread, WorkThatThrowsEndsOnlyItsThread) {
    Worker worker(Worker::Work::fail);
    ASSERT_TRUE(worker.start());
    worker.WaitForExit();
    // Finished means that run returned, so a thread ended by an exception is over without being
    // finished.
    EXPECT_FALSE(worker.IsFinished());
}

TEST(Thread, CancelEndsTheThreadWithoutFinishingTheWork) {
    Worker worker(Worker::Work::block);
    ASSERT_TRUE(worker.start());
    worker.cancel();
    worker.WaitForExit();
    EXPECT_FALSE(worker.IsFinished());
}

TEST(Thread, UnstartedThreadIsNotWaitedFor) {
    Worker worker(Worker::Work::store);
    // Has to return at once, as there is no thread that could end.
    worker.WaitForExit();
    worker.cancel();
    EXPECT_FALSE(worker.IsFinished());
}

}  // namespace
