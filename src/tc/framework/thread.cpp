// Threads: a Thread runs its work on a detached platform thread that a manager starts.

#include "framework/thread.h"

#include <cxxabi.h>

#include "framework/scope_exit.h"

const int ThreadPhoManager::AllClear;
const int ThreadPhoManager::Detached;

std::unique_ptr<ThreadPhoManager> ThreadPhoManager::Create(void* (*routine)(void*)) {
    return std::make_unique<ThreadPhoManagerLinux>(routine);
}

bool ThreadPhoManager::Execute(void* arg) {
    int expected = idle;
    if (!mState.compare_exchange_strong(expected, started)) return false;
    {
        const std::lock_guard lock(mExitMutex);
        mInUse = true;
    }
    if (StartThread(arg)) return true;
    mState = idle;
    Release();
    return false;
}

bool ThreadPhoManager::Cancel() {
    // Held across the cancel, so that a detached thread cannot end and free its handle meanwhile.
    const std::lock_guard lock(mExitMutex);
    if (mState == idle || !mInUse || !CancelThread()) return false;
    mState = idle;
    return true;
}

void ThreadPhoManager::WaitForCompletion() {
    if (mState == idle || GetAttr(Detached)) return;
    WaitForThreadCompletion();
    mState = idle;
}

void ThreadPhoManager::WaitForExit() {
    std::unique_lock lock(mExitMutex);
    mExited.wait(lock, [this] { return !mInUse; });
}

void ThreadPhoManager::Release() {
    // Notified under the lock: a waiter may destroy the manager as soon as it gets the lock.
    const std::lock_guard lock(mExitMutex);
    mInUse = false;
    mExited.notify_all();
}

void ThreadPhoManager::SetAttr(int attributes, bool on) {
    if (on)
        mAttributes |= attributes;
    else
        mAttributes &= ~attributes;
}

namespace {

// Runs the routine; a failure of the work ends its own thread, not the process. The unwinding
// that ends a cancelled thread must go on. That handler binds a reference to an exception
// object that the platform's unwinder does not have, which the null check would refuse.
// Kept out of line so that the exemption stays with it.
__attribute__((noinline, no_sanitize("null"))) void* CallRoutine(void* (*routine)(void*), void* argument) {
    try {
        return routine(argument);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* ThreadPhoManager::PhoWrapper(void* m) {
    auto* manager = static_cast<ThreadPhoManager*>(m);
    // The last touch of the manager, also when ThreadExitEvent or a cancellation ends the
    // thread by unwinding through this frame.
    const ScopeExit release{[manager] { manager->Release(); }};
    if (manager->mRoutine == nullptr) return nullptr;

    manager->mState = running;
    void* result = CallRoutine(manager->mRoutine, manager->mArgument);
    manager->mState = idle;
    manager->ThreadExitEvent(result);
    return result;
}

bool ThreadPhoManagerLinux::StartThread(void* arg) {
    pthread_attr_t attributes;
    const bool withAttributes = mAttributes != AllClear;
    bool ready = true;
    if (withAttributes) {
        ready = pthread_attr_init(&attributes) == 0;
        if (!ready) return false;
        if (GetAttr(Detached)) ready = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0;
    }
    mArgument = arg;
    const bool created = mRoutine != nullptr && ready &&
                         pthread_create(&mHandle, withAttributes ? &attributes : nullptr, PhoWrapper, this) == 0;
    if (withAttributes) pthread_attr_destroy(&attributes);
    return created;
}

bool ThreadPhoManagerLinux::CancelThread() {
    return pthread_cancel(mHandle) == 0;
}

void ThreadPhoManagerLinux::WaitForThreadCompletion() {
    if (!GetAttr(Detached)) pthread_join(mHandle, nullptr);
}

void ThreadPhoManagerLinux::ThreadExitEvent(void* result) {
    pthread_exit(result);
}

Thread::~Thread() {
    WaitForExit();
}

bool Thread::start() {
    if (mManager != nullptr) return false;
    mManager = ThreadPhoManager::Create(spawner);
    return mManager->Execute(this);
}

void Thread::cancel() {
    if (mManager != nullptr) mManager->Cancel();
}

void Thread::go() {
    run();
    mFinished = true;
}

void Thread::WaitForExit() {
    if (mManager != nullptr) mManager->WaitForExit();
}

void* spawner(void* thread) {
    static_cast<Thread*>(thread)->go();
    return nullptr;
}

unsigned long GetThreadID() {
    return static_cast<unsigned long>(pthread_self());
}
