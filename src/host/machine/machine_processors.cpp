// The processors that the calling process and thread may run on, as the kernel has them.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "host/errors.h"
#include "host/machine/machine.h"

namespace host {

namespace {

// The kernel refuses a set smaller than its count of possible processors, which a large server
// takes beyond the fixed cpu_set_t's CPU_SETSIZE; the set doubles until the kernel takes it, up to
// a size that no machine has.
constexpr size_t kFirstSetSize = CPU_SETSIZE;
constexpr size_t kLargestSetSize = size_t{1} << 20;

/// A processor set of a size chosen at run time.
class CpuSet {
public:
    explicit CpuSet(size_t processors) : mBytes(CPU_ALLOC_SIZE(processors)), mSet(CPU_ALLOC(processors)) {
        if (!mSet) throw std::bad_alloc();
        CPU_ZERO_S(mBytes, mSet.get());
    }

    size_t Bytes() const { return mBytes; }
    cpu_set_t* Get() { return mSet.get(); }

    /// Flags up to the last processor in the set.
    std::vector<bool> Mask() const {
        std::vector<bool> mask;
        for (size_t cpu = 0; cpu < mBytes * 8; ++cpu) {
            if (!CPU_ISSET_S(cpu, mBytes, mSet.get())) continue;
            mask.resize(cpu + 1);
            mask[cpu] = true;
        }
        return mask;
    }

private:
    struct Free {
        void operator()(cpu_set_t* set) const { CPU_FREE(set); }
    };
    size_t mBytes;
    std::unique_ptr<cpu_set_t, Free> mSet;
};

/// "0-3, 8, 64-127"; empty for no processor.
std::string ProcessorList(const std::vector<bool>& mask) {
    std::string list;
    for (size_t first = 0; first < mask.size(); ++first) {
        if (!mask[first]) continue;
        size_t last = first;
        while (last + 1 < mask.size() && mask[last + 1]) ++last;
        if (!list.empty()) list += ", ";
        list += std::to_string(first);
        if (last > first) list += "-" + std::to_string(last);
        first = last;
    }
    return list;
}

}  // namespace

int Machine::CurrentCpu() {
    return sched_getcpu();
}

std::vector<bool> Machine::CpuAvailMask() {
    for (size_t processors = kFirstSetSize; processors <= kLargestSetSize; processors *= 2) {
        CpuSet set(processors);
        // The process's id names its main thread.
        if (KernelGetAffinity(getpid(), set.Bytes(), set.Get()) == 0) return set.Mask();
        if (errno != EINVAL) break;
    }
    return {};
}

void Machine::SetAffinity(const std::vector<bool>& mask) {
    CpuSet set(std::max<size_t>(mask.size(), 1));
    for (size_t cpu = 0; cpu < mask.size(); ++cpu) {
        if (mask[cpu]) CPU_SET_S(cpu, set.Bytes(), set.Get());
    }
    if (KernelSetAffinity(0, set.Bytes(), set.Get()) != 0) {
        const std::string processors = ProcessorList(mask);
        throw KelError("Processor Affinity Not Set",
                       processors.empty()
                           ? "The processor mask holds no processor for the thread to run on."
                           : "The kernel did not let the thread run on the processors " + processors + ".",
                       "");
    }
}

int Machine::KernelGetAffinity(pid_t pid, size_t bytes, cpu_set_t* set) {
    return sched_getaffinity(pid, bytes, set);
}

int Machine::KernelSetAffinity(pid_t pid, size_t bytes, const cpu_set_t* set) {
    return sched_setaffinity(pid, bytes, set);
}

}  // namespace host
