// quenlar send: XML commands from standard input, one a line, each reply on a line of its own.
#include <iostream>
#include <string>

#include "commands.h"
#include "exit_status.h"
#include "runner_error.h"

int RunSendCommand(Session& session) {
    int status = exit_status::kPassed;
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            std::cout << session.component.Execute(line) << std::endl;
        } catch (const RunnerError& error) {
            // The other commands may still get through; the status tells that one did not.
            std::cerr << "quenlar: line " << number << ": " << error.what() << "\n";
            status = exit_status::kNothingRun;
        }
    }
    return status;
}
