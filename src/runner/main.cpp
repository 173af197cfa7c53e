// quenlar: the memory test component for people and scripts.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "component.h"
#include "events.h"
#include "exit_status.h"
#include "host/files.h"
#include "interrupt.h"
#include "options.h"
#include "results_output.h"
#include "runner_error.h"

namespace {

constexpr const char* kMachineVariable = "QUENLAR_MACHINE";

std::string Footer() {
    std::string footer = "Examples:\n";
    for (const Command& command : Commands()) footer += std::string("  ") + command.example + "\n";
    footer +=
        "\n"
        "Results go to standard output; warnings, prompts and errors to standard error.\n"
        "Exit status, of run and send alike: 0 all passed, 1 a test ran and did not pass, 2 a usage\n"
        "error (a value that a test does not take, a line that send could not send or that the\n"
        "component refused, too) or nothing could be run or written, 130 interrupted, the running\n"
        "test canceled.\n"
        "Ctrl-C, SIGTERM and SIGHUP cancel the running test; a second one stops at once. A closed\n"
        "standard output cancels it too.\n"
        "\n"
        "For developers: QUENLAR_LIBRARY names a component library to load in place of libquenlar.so.";
    return footer;
}

/// The operator's one line for a command line that does not parse.
std::string UsageProblem(const CLI::App& app, const CLI::ParseError& error) {
    std::string problem = error.what();
    // A word that names no command is left over, and then no command was given either.
    const std::vector<std::string> leftOver = app.remaining(true);
    if (!leftOver.empty()) {
        problem = "unknown command or argument \"" + leftOver.front() + "\"";
    } else if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        problem = "no command given";
    }
    return problem + "; see quenlar --help";
}

/// A simulated machine's description is checked here, so that a missing one, or one that is no
/// regular file, is reported whether or not the command reaches the machine.
void UseMachine(const std::string& description) {
    if (description.empty()) return;
    const host::NamedFile file = host::OpenNamedFile(description, O_RDONLY);
    if (!file) {
        const std::string reason = file.error != 0 ? std::strerror(file.error) : file.problem;
        throw RunnerError("cannot read the machine description " + description + ": " + reason);
    }
    setenv(kMachineVariable, description.c_str(), 1);
}

/// A standard stream that the runner was started without would become the next file opened, and
/// a prompt would take its answer from that file, or a result would be written into it. Its place
/// is held by a descriptor open the other way, so that it stays closed: a read ends at once, and
/// a write of results fails as it would have done.
void OpenMissingStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // Takes the lowest free descriptor, which is this one.
        open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    }
}

int Run(const Command& command, const Options& options) {
    UseMachine(options.machine);
    ShowEventLog(options.debug);
    Component component(ComponentSettings{options.state, options.debug});
    Session session{component, options};
    const int status = command.run(session);
    try {
        component.Finish();
    } catch (const RunnerError& error) {
        // A test that did not pass keeps its verdict, as it does beside a refusal after it.
        if (status != exit_status::kNotPassed) throw;
        std::cerr << "quenlar: " << error.what() << '\n';
    }
    return status;
}

/// The command line: the options, which may also follow the command, and one subcommand per
/// command, which sets chosen when it is given.
void BuildApp(CLI::App& app, Options& options, const Command*& chosen) {
    app.name("quenlar");
    // An empty name names no file: the run would test this machine where a simulated one was
    // meant, or save nothing, without a word.
    const auto namesAFile = [](const std::string& file) { return file.empty() ? "the file name is empty" : ""; };
    app.add_option("--machine", options.machine, "Play the simulated machine that FILE describes")
        ->type_name("FILE")
        ->check(namesAFile);
    app.add_option("--state", options.state, "Restore the component from FILE, and save it there")
        ->type_name("FILE")
        ->check(namesAFile);
    app.add_flag("--xml", options.xml, "Print the component's replies as they are");
    app.add_flag("--debug", options.debug, "Show the component's debug output and event log on standard error");
    // The options may also follow the command: quenlar id --xml. The commands inherit this.
    app.fallthrough();
    for (const Command& command : Commands()) {
        CLI::App* subcommand = app.add_subcommand(command.name, command.summary);
        subcommand->group("Commands")->callback([&chosen, &command] { chosen = &command; });
        if (command.operands != nullptr)
            subcommand->add_option(command.operands, options.operands, command.operandHelp)->type_name("");
    }
    app.require_subcommand(1);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.footer(Footer());
}

int ParseAndRun(int argc, char** argv) {
    Options options;
    const Command* chosen = nullptr;
    CLI::App app{"Identifies the machine's memory and tests it, through the memory test component."};
    BuildApp(app, options, chosen);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return exit_status::kPassed;
    } catch (const CLI::ParseError& error) {
        std::cerr << "quenlar: " << UsageProblem(app, error) << '\n';
        return exit_status::kNothingRun;
    }
    return Run(*chosen, options);
}

}  // namespace

int main(int argc, char** argv) {
    OpenMissingStandardStreams();
    // A reader that closes the pipe is a failed write, which cancels the running test and lets
    // the state be saved, rather than a signal that ends the runner where it stands.
    signal(SIGPIPE, SIG_IGN);
    // A file that outgrows the limit on file sizes is a write that fails, "File too large", as on
    // a full disk: the state file is kept as it was, rather than the runner ended mid-save.
    signal(SIGXFSZ, SIG_IGN);
    TakeStandardOutput();
    std::setlocale(LC_ALL, "");
    ExitOnInterrupt();

    int status = exit_status::kNothingRun;
    try {
        status = ParseAndRun(argc, argv);
    } catch (const RunnerError& error) {
        std::cerr << "quenlar: " << error.what() << '\n';
    } catch (const std::exception& error) {
        std::cerr << "quenlar: internal error: " << error.what() << '\n';
    }
    if (const std::optional<std::string> failure = FlushResults()) {
        std::cerr << "quenlar: cannot write the results to standard output: " << *failure << '\n';
        // An interrupted run's results are not whole anyway, and a hangup may have taken the
        // terminal they went to.
        if (status != exit_status::kInterrupted) return exit_status::kNothingRun;
    }
    return status;
}
