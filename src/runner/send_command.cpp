// quenlar send: XML commands from standard input, one a line, each reply on a line of its own.
#include <iostream>
#include <string>

#include "commands.h"
#include "exit_status.h"
#include "results_output.h"
#include "runner_error.h"

namespace {

/// Sends the line and prints the reply; raises a RunnerError for a line that cannot be sent.
void Send(Session& session, const std::string& line) {
    // The component reads a command up to its first NUL byte: the rest would be dropped unseen.
    if (line.find('\0') != std::string::npos) throw RunnerError("holds a NUL byte; not sent");
    PrintXml(session.component.Execute(line));
}

}  // namespace

int RunSendCommand(Session& session) {
    int status = exit_status::kPassed;
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            Send(session, line);
        } catch (const RunnerError& error) {
            // The other commands may still get through; the status tells that one did not.
            std::cerr << "quenlar: line " << number << ": " << error.what() << "\n";
            status = exit_status::kNothingRun;
        }
        if (!ResultsWritten()) break;
    }
    return status;
}
