// The host's side of the event callback while a test runs: it notes each prompt and progress
// update in order and answers each prompt as the case's operator does. While it exists its
// component is the process's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/test_component.h"

namespace memory_test {

class OperatorHost {
public:
    explicit OperatorHost(TestComponent& component);
    OperatorHost(const OperatorHost&) = delete;
    OperatorHost& operator=(const OperatorHost&) = delete;
    ~OperatorHost();

    /// The operator's answer to a question: the chosen button's index, or none for a reply that
    /// carries no answer.
    std::function<std::optional<std::string>(const std::string& question)> answer =
        [](const std::string&) -> std::optional<std::string> { return "0"; };

    /// Each question, and each progress update as its percentage and "%", in the order they came.
    std::vector<std::string> timeline;
    /// The questions alone.
    std::vector<std::string> Questions() const;

private:
    static char* Callback(const char* event);

    static inline OperatorHost* sCurrent = nullptr;
    TestComponent* mPrevious;
};

}  // namespace memory_test
