// The built runner as people and scripts start it: in a working directory of its own, which is
// removed afterwards with whatever the runner left in it, with its standard streams in files
// there.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace runner_process {

namespace fs = std::filesystem;

inline const std::string kRunner = QUENLAR_BIN_DIR "/quenlar";
/// The frame's minimal component in place of the memory component, for QUENLAR_LIBRARY.
inline const std::string kMinimalLibrary = "QUENLAR_LIBRARY=" QUENLAR_LIB_DIR "/libquenlar-minimal.so";
// A pattern test lets the memory settle for 4 seconds before it tests, and sees no cancellation
// then; this far into that wait its first try is under way.
constexpr std::chrono::seconds kIntoTheSettling{1};
/// How long after the first Ctrl-C a person's second comes, at the quickest.
constexpr std::chrono::milliseconds kSecondPress{150};

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

/// The lines of the runner's own on standard error, less the warning to an ordinary user.
inline std::vector<std::string> RunnerLines(const std::string& err) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(err))
        if (line.rfind("quenlar: ", 0) == 0 && !Contains(line, "not run as root")) lines.push_back(line);
    return lines;
}

/// True when the user may run the built runner: the build may lie where only its owner reaches.
inline bool RunnerReachableAs(uid_t user) {
    const pid_t child = fork();
    if (child == 0) _exit(setgid(user) == 0 && setuid(user) == 0 && access(kRunner.c_str(), X_OK) == 0 ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// The test's own user, and an ordinary one where root can run the runner as one.
inline std::vector<std::optional<uid_t>> Users() {
    std::vector<std::optional<uid_t>> users{std::nullopt};
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && RunnerReachableAs(kNobody)) users.push_back(kNobody);
    return users;
}

/// Where the runner's standard output goes: a file of the working directory, a full disk
/// (/dev/full), none open at all, a pipe whose reader is the test until CloseOutput, or a pipe
/// whose reader closed it before the runner started.
enum class Output { file, full, closed, pipe, unreadPipe };

/// How the runner is started besides its arguments.
struct Start {
    std::string input;
    /// Runs it as this user, when given.
    std::optional<uid_t> user;
    /// NAME=VALUE, over the test's own environment.
    std::vector<std::string> environment;
    /// Standard input stays open after the input, as a terminal's does while nobody types, until
    /// the runner ends.
    bool inputHeldOpen = false;
    Output output = Output::file;
    /// Signals that the runner is started with ignored, as nohup ignores SIGHUP.
    std::vector<int> ignored{};
    /// A file or device that standard input reads in place of the input.
    std::string inputPath{};
    /// In a process group of its own, which a signal to the group reaches as it reaches the runner.
    bool ownProcessGroup = false;
    /// The largest file that it may write, in bytes, as ulimit -f sets it.
    std::optional<rlim_t> fileSizeLimit{};
    /// The cgroup.procs file of a cgroup that the runner joins before it starts, for a memory
    /// limit of the test's own.
    std::string cgroupProcs{};
};

class RunnerTest : public testing::Test {
protected:
    RunnerTest() {
        char pattern[] = "/tmp/quenlar-runner-XXXXXX";
        directory = mkdtemp(pattern);
        // Open to every user, for the run as an ordinary user.
        fs::permissions(directory, fs::perms::all);
    }
    ~RunnerTest() override {
        if (running > 0) {
            kill(running, SIGKILL);
            waitpid(running, nullptr, 0);
        }
        if (heldInput >= 0) close(heldInput);
        CloseOutput();
        fs::remove_all(directory);
    }

    /// Runs quenlar to its end.
    Outcome Run(const std::vector<std::string>& arguments, const std::string& input = "",
                std::optional<uid_t> user = std::nullopt) {
        return Run(arguments, Start{input, user, {}});
    }
    Outcome Run(const std::vector<std::string>& arguments, const Start& start) {
        Launch(arguments, start);
        return Finish();
    }

    /// Starts quenlar and leaves it running; one at a time.
    void Launch(const std::vector<std::string>& arguments, const Start& start) {
        std::ofstream(directory / "stdin") << start.input;
        std::vector<std::string> environment = start.environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string name = std::string(*variable).substr(0, std::strcspn(*variable, "="));
            bool overridden = false;
            for (const std::string& given : start.environment) overridden |= given.rfind(name + "=", 0) == 0;
            if (!overridden) environment.emplace_back(*variable);
        }
        std::vector<char*> argv{const_cast<char*>(kRunner.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);

        int held[2] = {-1, -1};
        if (start.inputHeldOpen && pipe2(held, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        int piped[2] = {-1, -1};
        const bool piping = start.output == Output::pipe || start.output == Output::unreadPipe;
        if (piping && pipe2(piped, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        if (start.output == Output::unreadPipe) close(std::exchange(piped[0], -1));
        const char* inputPath = start.inputPath.empty() ? "stdin" : start.inputPath.c_str();
        const pid_t child = fork();
        if (child == 0) {
            // Only what is safe between fork and exec in a threaded process.
            if (chdir(directory.c_str()) != 0) _exit(126);
            if (!start.cgroupProcs.empty()) {
                const int procs = open(start.cgroupProcs.c_str(), O_WRONLY);
                if (procs < 0 || write(procs, "0", 1) != 1) _exit(126);  // 0 is the process that writes it
                close(procs);
            }
            const int in = start.inputHeldOpen ? held[0] : open(inputPath, O_RDONLY);
            const int out = start.output == Output::full ? open("/dev/full", O_WRONLY)
                            : piping                     ? piped[1]
                                                         : open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (in < 0 || out < 0 || err < 0) _exit(126);
            dup2(in, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            if (start.output == Output::closed) close(STDOUT_FILENO);
            if (start.user && (setgid(*start.user) != 0 || setuid(*start.user) != 0)) _exit(126);
            if (start.ownProcessGroup && setpgid(0, 0) != 0) _exit(126);
            if (start.fileSizeLimit) {
                const rlimit fileSize{*start.fileSizeLimit, *start.fileSizeLimit};
                if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(126);
            }
            // The runner keeps an interrupt ignored that it was started with ignored, as a shell's
            // background job has Ctrl-C; the tests' signals must reach it however they were started,
            // and a closed pipe and a file-size limit as a shell's command meets them.
            for (const int interrupt : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) signal(interrupt, SIG_DFL);
            for (const int ignored : start.ignored) signal(ignored, SIG_IGN);
            execve(kRunner.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        running = child;
        if (piping) {
            close(piped[1]);
            outputReader = piped[0];
        }
        if (start.inputHeldOpen) {
            close(held[0]);
            heldInput = held[1];
            if (write(heldInput, start.input.data(), start.input.size()) != static_cast<ssize_t>(start.input.size()))
                throw std::runtime_error("the input did not fit the pipe");
        }
    }

    /// True once the running quenlar's standard error holds the text; false when it has not
    /// within the limit, a generous while unless given.
    bool AwaitError(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return Await("stderr", text, limit);
    }
    /// The same for its standard output, when that is a file.
    bool AwaitOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return Await("stdout", text, limit);
    }

    void Signal(int signal) { kill(running, signal); }

    /// Closes the reading end of Output::pipe, as a reader such as head does once it has read
    /// what it wants.
    void CloseOutput() {
        if (outputReader >= 0) close(std::exchange(outputReader, -1));
    }

    /// The running quenlar's figure in /proc/PID/status with the key, such as "VmHWM" in
    /// kilobytes; 0 where there is none.
    unsigned long long ProcessFigure(const std::string& key) const {
        std::istringstream status(ReadFile("/proc/" + std::to_string(running) + "/status"));
        for (std::string name; status >> name;) {
            unsigned long long figure = 0;
            if (name == key + ":" && status >> figure) return figure;
        }
        return 0;
    }

    /// True once the running quenlar has ended, which Finish() then reports; false when it has
    /// not ended within the limit, as when it waits on a file for ever.
    bool EndsWithin(std::chrono::seconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            siginfo_t info{};
            if (waitid(P_PID, running, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == running) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    /// Waits for the running quenlar to end.
    Outcome Finish() {
        int status = 0;
        waitpid(running, &status, 0);
        return Collect(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }

    /// Waits for the running quenlar to end; one that has not within the limit is killed, and
    /// its status is -1.
    Outcome FinishWithin(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(running, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            kill(running, SIGKILL);
            waitpid(running, nullptr, 0);
            return Collect(-1);
        }
        return Collect(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }

    fs::path directory;
    pid_t running = -1;
    int heldInput = -1;
    int outputReader = -1;

private:
    bool Await(const char* file, const std::string& text, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Contains(ReadFile(directory / file), text)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    Outcome Collect(int status) {
        running = -1;
        if (heldInput >= 0) close(std::exchange(heldInput, -1));
        CloseOutput();
        Outcome outcome{status, ReadFile(directory / "stdout"), ReadFile(directory / "stderr")};
        for (const char* file : {"stdin", "stdout", "stderr"}) fs::remove(directory / file);
        return outcome;
    }
};

}  // namespace runner_process
