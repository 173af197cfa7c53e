#include "commands.h"

namespace {

constexpr Command kCommands[] = {
    {"id", "The memory found and the tests on offer, as tables", "quenlar --machine machines/server.xml id",
     RunIdCommand},
    {"catalog", "Every test with its parameters, defaults and limits", "quenlar catalog", RunCatalogCommand},
    // "run [TEST...] [NAME=VALUE...]" takes its place here once the component has tests to run.
    {"send", "XML commands from standard input, one a line; prints the replies",
     "echo '<getDiagVersion/>' | quenlar send", RunSendCommand},
};

}  // namespace

std::span<const Command> Commands() {
    return kCommands;
}
