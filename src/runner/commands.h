// The runner's commands, in the order that --help lists them.
#pragma once

#include <span>

#include "session.h"

struct Command {
    const char* name;
    const char* summary;
    const char* example;
    /// The words after the command's name as the help shows them, and what each is; null when
    /// none may follow.
    const char* operands;
    const char* operandHelp;
    /// Runs the command and returns the exit status.
    int (*run)(Session& session);
};

std::span<const Command> Commands();

int RunIdCommand(Session& session);
int RunCatalogCommand(Session& session);
int RunRunCommand(Session& session);
int RunSendCommand(Session& session);
