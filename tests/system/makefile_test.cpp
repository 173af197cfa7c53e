// The Makefile's set-up as a fresh machine meets it: the Debian packages missing, and the user
// an ordinary one, with or without sudo. The tools it calls are stand-ins that say what they
// were asked, in a directory that is the whole PATH.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "system/runner_process.h"

namespace {

namespace fs = std::filesystem;
using runner_process::Contains;
using runner_process::ReadFile;

const std::string kMakefile = QUENLAR_MACHINES_DIR "/../Makefile";

class MakefileSetUp : public testing::Test {
protected:
    MakefileSetUp() {
        char pattern[] = "/tmp/quenlar-make-XXXXXX";
        directory = mkdtemp(pattern);
        fs::create_directory(directory / "bin");
        // Every package is missing, and the user is not root.
        Tool("dpkg", "exit 1");
        Tool("id", "echo 1000");
        Tool("apt-get", "echo \"apt-get $*\" >> \"" + (directory / "calls").string() + "\"");
    }
    ~MakefileSetUp() override { fs::remove_all(directory); }

    void Tool(const std::string& name, const std::string& body) {
        const fs::path path = directory / "bin" / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    /// make setup's status; its output goes to the files "out" and "err".
    int Make() {
        const std::string command = "make=$(command -v make) && cd '" + directory.string() + "' && PATH='" +
                                    (directory / "bin").string() + "' \"$make\" -f '" + kMakefile +
                                    "' setup >out 2>err";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path directory;
};

TEST_F(MakefileSetUp, WhereItCannotInstallItNamesTheCommandThatRootMustRun) {
    const struct {
        const char* what;
        const char* sudo;
    } cases[] = {
        {"without sudo", nullptr},
        {"with a sudo that refuses", "echo 'sudo: a password is required' >&2; exit 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sudo != nullptr) Tool("sudo", c.sudo);
        EXPECT_NE(Make(), 0);
        const std::string err = ReadFile(directory / "err");
        EXPECT_TRUE(Contains(err,
                             "As root, run:\n  apt-get update && apt-get install -y g++ cmake make libexpat1-dev "
                             "libcli11-dev\n"))
            << err;
        EXPECT_FALSE(Contains(err, "not found")) << err;
        EXPECT_FALSE(fs::exists(directory / "calls"));
    }
}

TEST_F(MakefileSetUp, WithSudoItInstallsThroughIt) {
    Tool("sudo", "\"$@\"");
    Tool("env", "shift; \"$@\"");
    EXPECT_EQ(Make(), 0) << ReadFile(directory / "err");
    EXPECT_EQ(ReadFile(directory / "calls"),
              "apt-get update -qq\napt-get install -y -qq g++ cmake make libexpat1-dev libcli11-dev\n");
}

}  // namespace
