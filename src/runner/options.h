// The options that come before the command, and what follows it.
#pragma once

#include <string>
#include <vector>

struct Options {
    /// The description of a simulated machine; empty for the machine the runner is on.
    std::string machine;
    /// The component's state file, read when it starts and written when it stops.
    std::string state;
    /// Print the component's replies as they are.
    bool xml = false;
    /// The component's debug output and its event log on standard error.
    bool debug = false;
    /// What follows the command: for run, the tests and their parameters.
    std::vector<std::string> operands;
};
