// The options that come before the command.
#pragma once

#include <string>

struct Options {
    /// The description of a simulated machine; empty for the machine the runner is on.
    std::string machine;
    /// The component's state file, read when it starts and written when it stops.
    std::string state;
    /// Print the component's replies as they are.
    bool xml = false;
    /// The component's debug output and its event log on standard error.
    bool debug = false;
};
