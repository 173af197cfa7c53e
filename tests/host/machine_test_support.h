// What the machine tests share: a scratch directory, files written into it, and a machine that
// stands in for the current one while a test runs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/machine/machine.h"

namespace machine_test {

/// A directory of its own for each test, removed with everything in it.
class ScratchDirectory {
public:
    ScratchDirectory()
        : mPath(std::filesystem::temp_directory_path() /
                ("quenlar-machine-" + std::to_string(getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() { std::filesystem::remove_all(mPath); }

    const std::filesystem::path& Path() const { return mPath; }
    std::string operator/(const std::string& relative) const { return (mPath / relative).string(); }

    /// Writes a file below the directory, making the directories on its way.
    std::string Write(const std::string& relative, const std::string& text) const {
        return Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::string Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path path = mPath / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

private:
    std::filesystem::path mPath;
};

/// Makes a machine the current one and puts the one before it back.
class InstalledMachine {
public:
    explicit InstalledMachine(std::unique_ptr<host::Machine> machine)
        : mMachine(machine.get()), mPrevious(host::InstallMachine(std::move(machine))) {}
    InstalledMachine(const InstalledMachine&) = delete;
    InstalledMachine& operator=(const InstalledMachine&) = delete;
    ~InstalledMachine() { host::InstallMachine(std::move(mPrevious)); }

    host::Machine& Get() const { return *mMachine; }

private:
    host::Machine* mMachine;
    std::unique_ptr<host::Machine> mPrevious;
};

}  // namespace machine_test
