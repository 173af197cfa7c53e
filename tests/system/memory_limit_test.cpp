// quenlar run within a memory limit of the test's own: a memory cgroup below the test's cgroup,
// which the runner joins as it starts, removed after the run. The kernel ends a process that goes
// past its cgroup's limit, however much memory the machine has free.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "system/runner_process.h"

namespace {

namespace fs = std::filesystem;

using runner_process::Lines;
using runner_process::Outcome;
using runner_process::ReadFile;
using runner_process::Start;

constexpr uint64_t kMiB = uint64_t{1} << 20, kGiB = uint64_t{1} << 30;

/// A memory cgroup of the test's own below the test's, limited to the bytes given, and removed
/// when it goes; where none can be made here, Procs() is empty and Why() says why.
class MemoryCgroup {
public:
    explicit MemoryCgroup(uint64_t limit) {
        // v1 mounts the memory controller's hierarchy of its own; v2 has one hierarchy for all.
        std::optional<fs::path> parent;
        const char* limitFile = nullptr;
        for (const std::string& line : Lines(ReadFile("/proc/self/cgroup"))) {
            const size_t first = line.find(':'), second = line.find(':', first + 1);
            if (second == std::string::npos) continue;
            const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
            const fs::path path = fs::path(line.substr(second + 1)).relative_path();
            if (controllers.find(",memory,") != std::string::npos) {
                parent = "/sys/fs/cgroup/memory" / path;
                limitFile = "memory.limit_in_bytes";
                break;
            }
            if (line.rfind("0::", 0) == 0) {
                parent = "/sys/fs/cgroup" / path;
                limitFile = "memory.max";
            }
        }
        if (!parent) {
            mWhy = "the test is in no memory cgroup";
            return;
        }
        const fs::path directory = *parent / ("quenlar-test-" + std::to_string(getpid()));
        if (mkdir(directory.c_str(), 0755) != 0) {
            mWhy = "no cgroup can be made below " + parent->string() + ": " + std::strerror(errno);
            return;
        }
        mDirectory = directory;
        std::ofstream limitStream(directory / limitFile);
        if (!(limitStream << limit << std::flush)) {
            // Under v2 only where the test's cgroup hands memory control down to its own.
            mWhy = std::string("the cgroup takes no ") + limitFile;
            return;
        }
        mProcs = (directory / "cgroup.procs").string();
    }
    MemoryCgroup(const MemoryCgroup&) = delete;
    MemoryCgroup& operator=(const MemoryCgroup&) = delete;
    ~MemoryCgroup() {
        if (mDirectory.empty()) return;
        // The kernel may count a process that has just ended as the cgroup's for a moment.
        for (int tries = 0; rmdir(mDirectory.c_str()) != 0 && errno == EBUSY && tries < 100; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    const std::string& Procs() const { return mProcs; }
    const std::string& Why() const { return mWhy; }

private:
    fs::path mDirectory;
    std::string mProcs;
    std::string mWhy;
};

class MemoryLimit : public runner_process::RunnerTest {};

// Free memory of the machine would give the test gigabytes; the cgroup's limit leaves it less
// than 1 GiB, of which the run keeps 512 MiB to the system as it does of free memory. A simulated
// machine's pattern tests take this machine's memory, within the same limit.
TEST_F(MemoryLimit, ARunThatAsksForMoreThanTheCgroupsLimitLeavesTestsWhatItLeavesAndEnds) {
    for (const std::vector<std::string>& machine :
         {std::vector<std::string>{}, std::vector<std::string>{"--machine", QUENLAR_MACHINES_DIR "/server.xml"}}) {
        SCOPED_TRACE(machine.empty() ? "this machine" : machine[1]);
        const MemoryCgroup cgroup(kGiB);
        if (cgroup.Procs().empty()) GTEST_SKIP() << cgroup.Why();

        Start start;
        start.cgroupProcs = cgroup.Procs();
        std::vector<std::string> arguments = machine;
        arguments.insert(arguments.end(), {"run", "addressTest", "retries=0", "endAddress=3G", "chunkSize=256M"});
        const Outcome run = Run(arguments, start);
        ASSERT_EQ(run.status, 0) << "a status of -1 is the kernel's end of the runner\n" << run.err;
        ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
        const std::string line = Lines(run.out)[0];
        const std::string tail = " tested of 3.0 GiB asked (the free memory less 512 MiB)";
        EXPECT_EQ(line.rfind("addressTest  passed  ", 0), 0u) << line;
        ASSERT_GT(line.size(), tail.size());
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
        double mebibytes = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "addressTest passed %*s %lf MiB", &mebibytes), 1) << line;
        EXPECT_GE(mebibytes, 256.0) << "the first chunk, at least";
        EXPECT_LE(mebibytes * kMiB, kGiB - 512 * kMiB) << line;
    }
}

}  // namespace
