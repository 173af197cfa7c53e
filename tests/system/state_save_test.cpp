// How the runner writes its state file, seen from outside through the calls that it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "system/runner_process.h"

namespace {

namespace fs = std::filesystem;
using runner_process::Lines;
using runner_process::Outcome;

const std::string kServer = QUENLAR_MACHINES_DIR "/server.xml";

// One logged call: its name, then its paths and flags.
using Call = std::vector<std::string>;

std::vector<Call> Calls(const std::string& log) {
    std::vector<Call> calls;
    for (const std::string& line : Lines(log)) {
        Call fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        calls.push_back(fields);
    }
    return calls;
}

// Where the call is among the calls from the given one on; calls.size() when it is not.
std::size_t Find(const std::vector<Call>& calls, const Call& wanted, std::size_t from = 0) {
    return static_cast<std::size_t>(std::find(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end(), wanted) -
                                    calls.begin());
}

class StateSave : public runner_process::RunnerTest {
protected:
    /// The calls by which the runner opened, flushed and renamed files while it ran quenlar id.
    std::vector<Call> LoggedId() {
        const fs::path log = directory / "calls.log";
        const Outcome id = Run({"--machine", kServer, "--state", state, "id"},
                               {"",
                                std::nullopt,
                                {"LD_PRELOAD=" QUENLAR_FILE_CALL_LOG_LIB, "QUENLAR_FILE_CALL_LOG=" + log.string(),
                                 // A sanitized runner lets the logger come first.
                                 "ASAN_OPTIONS=verify_asan_link_order=0"}});
        EXPECT_EQ(id.status, 0) << id.err;
        std::vector<Call> calls = Calls(runner_process::ReadFile(log));
        fs::remove(log);
        return calls;
    }

    const fs::path home = fs::canonical(directory);
    const std::string state = (home / "state.bin").string();
};

// Written through the one descriptor that created it, so that nothing put at that name in
// between is written through; flushed before it replaces the state file, and the directory
// after, so that a power cut leaves the old file or the new one.
TEST_F(StateSave, CreatesTheNewFileOnceAndFlushesItAndItsDirectory) {
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save == 0 ? "a new state file" : "over the last one");
        const std::vector<Call> calls = LoggedId();
        const auto temporary = [&](const std::string& path) {
            return path.starts_with(state + ".") && path.ends_with(".new");
        };
        std::vector<Call> opens;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(opens), [&](const Call& call) {
            // A look at the name through O_PATH opens no file.
            const bool looks = call.size() > 2 && call[2].find("O_PATH") != std::string::npos;
            return (call[0] == "open" || call[0] == "fopen") && call.size() > 1 && temporary(call[1]) && !looks;
        });
        ASSERT_EQ(opens.size(), 1u);
        ASSERT_EQ(opens[0].size(), 3u);
        EXPECT_EQ(opens[0][0], "open");
        for (const char* flag : {"O_CREAT", "O_EXCL", "O_NOFOLLOW"})
            EXPECT_NE(opens[0][2].find(flag), std::string::npos) << opens[0][2];
        const std::string& path = opens[0][1];

        const std::size_t replaced = Find(calls, {"rename", path, state});
        ASSERT_LT(replaced, calls.size()) << "not renamed";
        EXPECT_LT(Find(calls, {"fsync", path}), replaced) << "not flushed before it was renamed";
        EXPECT_LT(Find(calls, {"fsync", home.string()}, replaced), calls.size()) << "the directory not flushed";
        EXPECT_TRUE(fs::is_regular_file(state));
    }
}

}  // namespace
