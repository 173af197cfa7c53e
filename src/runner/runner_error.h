// What stops a command: one line for the operator, and the runner exits with status 2.
#pragma once

#include <stdexcept>
#include <string>

class RunnerError : public std::runtime_error {
public:
    explicit RunnerError(const std::string& message) : std::runtime_error(message) {}
};
