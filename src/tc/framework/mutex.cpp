// A mutex with a bounded wait, and its scoped lock.

#include <stdexcept>

#include "framework/thread.h"
#include "host/text.h"
#include "host/timing.h"

namespace {

constexpr short kAttemptIntervalMS = 10;
constexpr unsigned int kAttemptsPerSecond = 1000 / kAttemptIntervalMS;
constexpr std::size_t kMessageLimit = 511;

}  // namespace

Mutex::Mutex() : mMutex(std::make_unique<pthread_mutex_t>()) {
    pthread_mutex_init(mMutex.get(), nullptr);
}

Mutex::Mutex(const Mutex& other) : Mutex() {
    mLine = other.mLine;
}

Mutex::~Mutex() {
    if (mMutex != nullptr) pthread_mutex_destroy(mMutex.get());
}

void Mutex::Lock(unsigned int seconds, int line, const char* file) {
    if (mMutex == nullptr) return;
    // Polled rather than blocked on, so that the wait has a bound; the count wraps as the
    // 32-bit product it is.
    const unsigned int attempts = seconds * kAttemptsPerSecond;
    for (unsigned int attempt = 0; attempt < attempts; ++attempt) {
        if (pthread_mutex_trylock(mMutex.get()) == 0) {
            mLine = line;
            return;
        }
        SleepMS(kAttemptIntervalMS);
    }
    std::string message =
        strprintf("Mutex Locking ErrorFile: %s   Line: %d", file != nullptr ? file : "(unknown)", line);
    if (message.size() > kMessageLimit) message.resize(kMessageLimit);
    throw std::runtime_error(message);
}

void Mutex::Unlock() {
    mLine = 0;
    pthread_mutex_unlock(mMutex.get());
}

MutexLock::MutexLock(Mutex& mutex, unsigned int seconds, int line) : mMutex(&mutex) {
    mutex.Lock(seconds, line, nullptr);
    mLocked = true;
}

MutexLock::~MutexLock() {
    Unlock();
}

void MutexLock::Unlock() {
    if (mMutex == nullptr || !mLocked) return;
    mLocked = false;
    mMutex->Unlock();
}
