// What the machine tests share: a scratch directory, files written into it, a machine that
// stands in for the current one while a test runs, and simulated machines made from descriptions.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/errors.h"
#include "host/machine/machine.h"
#include "host/machine/simulated/simulated_machine.h"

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

/// A test that writes machine descriptions into its scratch directory and runs on the machines
/// they describe.
class SimulatedMachineTest : public testing::Test {
protected:
    /// Writes the description and makes the machine it describes the current one, in place of
    /// any machine an earlier call installed.
    host::SimulatedMachine& Install(const std::string& description) {
        installed.reset();
        auto machine = std::make_unique<host::SimulatedMachine>(directory.Write("machine.xml", description));
        host::SimulatedMachine& simulated = *machine;
        installed.emplace(std::move(machine));
        return simulated;
    }

    ScratchDirectory directory;
    std::optional<InstalledMachine> installed;
};

/// Expects the description to be refused with a KelError whose text starts with the file and the
/// place of the fault (such as "machine/pci/register:") and names the problem somewhere after.
inline void ExpectRefused(const ScratchDirectory& directory, const std::string& description, const std::string& place,
                          const std::string& problem) {
    SCOPED_TRACE(description);
    const std::string file = directory.Write("machine.xml", description);
    try {
        host::SimulatedMachine machine(file);
        ADD_FAILURE() << "no error";
    } catch (const KelError& error) {
        const std::string& text = error.GetDescription();
        EXPECT_EQ(text.rfind(file + ": " + place, 0), 0u) << text;
        EXPECT_NE(text.find(problem), std::string::npos) << text;
    }
}

}  // namespace machine_test
