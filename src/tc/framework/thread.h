// Threads, mutexes, file locks and dynamic libraries.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

/// How long a file's lock that another process holds is waited for. A process holds one while it
/// writes the file, a matter of moments; one that holds it longer is stopped, or keeps it on
/// purpose.
inline constexpr std::chrono::seconds kFileLockPatience{2};
/// Calls tryLock, which takes a lock without waiting: 0, or -1 with errno. While another process
/// holds the lock (EACCES, EAGAIN) or a try is interrupted (EINTR), it is tried again, 10 ms
/// apart, for kFileLockPatience of the real clock at most, since the wait is on another process.
/// 0, or -1 with the errno of the last try.
int LockWithinPatience(const std::function<int()>& tryLock);
/// Locks the whole of an open file, from the current position to any future end. Waits while
/// another process holds it, for kFileLockPatience at most: then -1, with errno EACCES or EAGAIN.
/// 0 or -1 as lockf.
int lockfile(int fd);
int unlockfile(int fd);

/// Runs a platform thread for a Thread.
class ThreadPhoManager {
public:
    // Defined in the library, so that hosts find them by name.
    static const int AllClear = 0;
    static const int Detached = 1;

    explicit ThreadPhoManager(void* (*routine)(void*)) : mRoutine(routine) {}
    virtual ~ThreadPhoManager() = default;

    static std::unique_ptr<ThreadPhoManager> Create(void* (*routine)(void*));

    bool Execute(void* arg);
    bool Cancel();
    void WaitForCompletion();
    /// Waits until no platform thread of this manager can touch it any more; detached threads
    /// included. Returns at once when none was started.
    void WaitForExit();
    int GetState() const { return mState.load(); }
    bool GetAttr(int attributes) const { return (mAttributes & attributes) != 0; }
    void SetAttr(int attributes, bool on);

    /// The function that every platform thread runs, with its manager as argument.
    static void* PhoWrapper(void* manager);

protected:
    enum State { idle = 0, started = 1, running = 2 };

    virtual bool StartThread(void* arg) = 0;
    virtual bool CancelThread() = 0;
    virtual void WaitForThreadCompletion() = 0;
    virtual void ThreadExitEvent(void*) {}

    void* (*mRoutine)(void*);
    std::atomic<int> mState{idle};
    void* mArgument = nullptr;
    int mAttributes = Detached;

private:
    void Release();

    // Set from Execute until the thread has left PhoWrapper, also by cancellation.
    bool mInUse = false;
    std::mutex mExitMutex;
    std::condition_variable mExited;
};

class ThreadPhoManagerLinux : public ThreadPhoManager {
public:
    using ThreadPhoManager::ThreadPhoManager;

protected:
    bool StartThread(void* arg) override;
    bool CancelThread() override;
    void WaitForThreadCompletion() override;
    void ThreadExitEvent(void* result) override;

private:
    pthread_t mHandle{};
};

/// An object whose run() works on a thread of its own.
class Thread {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    virtual void run() = 0;
    virtual ~Thread();

    /// Starts the thread, detached; true when it was started. Once per object.
    bool start();
    void cancel();
    void go();
    bool IsFinished() const { return mFinished.load(); }
    /// Waits until the thread no longer touches this object. A subclass whose run() uses its own
    /// members calls it first in its destructor; ~Thread calls it too.
    void WaitForExit();

private:
    std::atomic<bool> mFinished{false};
    std::unique_ptr<ThreadPhoManager> mManager;
};

void* spawner(void* thread);

class Mutex {
public:
    Mutex();
    Mutex(const Mutex& other);
    Mutex& operator=(const Mutex&) = delete;
    ~Mutex();

    /// Tries for about `seconds` seconds, 10 ms apart; std::runtime_error when it stays taken.
    void Lock(unsigned int seconds, int line, const char* file);
    void Unlock();

private:
    std::unique_ptr<pthread_mutex_t> mMutex;
    int mLine = 0;
};

class MutexLock {
public:
    MutexLock(Mutex& mutex, unsigned int seconds, int line);
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    ~MutexLock();
    void Unlock();

private:
    Mutex* mMutex;
    bool mLocked = false;
};

/// The null library handle.
extern void* const DLIB_NONE;
/// The library's base name: /opt/x/libfoo.so.2 gives foo.
std::string GetLibName(const char* path);
void* OpenDynamicLib(char* path);
void* GetFnAddress(void* handle, char* name);
int CloseDynamicLib(void* handle);
unsigned long GetThreadID();
