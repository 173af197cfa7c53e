/*
 * Ties each command's name to its help texts and to the function that runs it, in one constant
 * table that callers read through a span.
 */
#include "commands.h"

namespace {

constexpr Command kCommands[] = {
    {"id", "The memory found and the tests on offer, as tables", "quenlar --machine machines/server.xml id", nullptr,
     nullptr, RunIdCommand},
    {"catalog", "Every test with its parameters and limits, described without a machine", "quenlar catalog", nullptr,
     nullptr, RunCatalogCommand},
    {"run", "The tests named, or the pattern tests on offer; NAME=VALUE sets a parameter",
     "quenlar run addressTest endAddress=64M", "TEST|NAME=VALUE",
     "A test to run, or a parameter for those of them that have it", RunRunCommand},
    {"send", "XML commands from standard input, one a line; prints the replies",
     "echo '<getDiagVersion/>' | quenlar send", nullptr, nullptr, RunSendCommand},
};

}  // namespace

std::span<const Command> Commands() {
    // The array has static storage, so the span stays valid for the whole run.
    return kCommands;
}
