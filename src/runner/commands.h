// The runner's commands, in the order that --help lists them.
#pragma once

#include <span>

#include "session.h"

struct Command {
    const char* name;
    const char* summary;
    const char* example;
    /// Runs the command and returns the exit status.
    int (*run)(Session& session);
};

std::span<const Command> Commands();

int RunIdCommand(Session& session);
int RunCatalogCommand(Session& session);
int RunSendCommand(Session& session);
