// A kernel of many processors as the affinity calls see it, for the machines that tests install:
// the process may run on some of the processors only, and each thread keeps the set it was given.
#pragma once

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace processor_kernel {

/// Flags up to the last of the processors.
inline std::vector<bool> Mask(const std::vector<size_t>& processors) {
    std::vector<bool> mask;
    for (const size_t cpu : processors) {
        if (cpu >= mask.size()) mask.resize(cpu + 1);
        mask[cpu] = true;
    }
    return mask;
}

inline std::vector<size_t> Range(size_t first, size_t last) {
    std::vector<size_t> processors;
    for (size_t cpu = first; cpu <= last; ++cpu) processors.push_back(cpu);
    return processors;
}

/// A Base machine on a kernel of `possible` processors whose process may run on `allowed` only.
template <class Base>
class OnProcessors : public Base {
public:
    template <class... Arguments>
    OnProcessors(size_t possible, std::vector<size_t> allowed, Arguments&&... arguments)
        : Base(std::forward<Arguments>(arguments)...), mPossible(possible), mAllowed(std::move(allowed)) {}

    /// The processors that the thread was last let run on; empty before.
    std::vector<bool> ThreadSet(pid_t thread) const {
        const std::lock_guard lock(mLock);
        const auto found = mThreadSets.find(thread);
        return found == mThreadSets.end() ? std::vector<bool>{} : found->second;
    }

protected:
    // As the kernel does, a set too small for every possible processor is refused.
    int KernelGetAffinity(pid_t, size_t bytes, cpu_set_t* set) override {
        if (bytes * 8 < mPossible) return Refuse();
        CPU_ZERO_S(bytes, set);
        for (const size_t cpu : mAllowed) CPU_SET_S(cpu, bytes, set);
        return 0;
    }

    // As the kernel does, the set is cut to the processors that the process may use, and refused
    // when none is left.
    int KernelSetAffinity(pid_t thread, size_t bytes, const cpu_set_t* set) override {
        std::vector<size_t> granted;
        for (const size_t cpu : mAllowed)
            if (CPU_ISSET_S(cpu, bytes, set)) granted.push_back(cpu);
        if (granted.empty()) return Refuse();
        const std::lock_guard lock(mLock);
        mThreadSets[thread == 0 ? gettid() : thread] = Mask(granted);
        return 0;
    }

private:
    static int Refuse() {
        errno = EINVAL;
        return -1;
    }

    size_t mPossible;
    std::vector<size_t> mAllowed;
    mutable std::mutex mLock;
    std::map<pid_t, std::vector<bool>> mThreadSets;
};

}  // namespace processor_kernel
