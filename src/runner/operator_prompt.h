// The component's questions to the operator: the question with its choices, numbered from 1,
// on standard error, and the answer read from standard input.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/xml.h"
#include "input_lines.h"

class OperatorPrompt {
public:
    /// `interrupted` tells, while an answer is awaited, that the operator has given up on it.
    explicit OperatorPrompt(std::function<bool()> interrupted);

    /// Puts the question of `asker`, a test's caption. The answer as the component takes it: the
    /// index of the choice, counting from 0, or the line typed when there are no choices. None
    /// when standard input ends first, holds a line longer than any answer, or the operator
    /// interrupts, which is said on standard error; the test is then canceled.
    std::optional<std::string> Ask(const XmlObject& prompt, const std::string& asker);

private:
    /// " (REASON)" for a read that gives no answer, where there is more to say than that input
    /// ended.
    std::string NoAnswerReason(InputLines::Read read) const;

    const bool mTerminal;
    /// One read may bring the answers to several prompts.
    InputLines mInput;
    /// A line ran past the bound: standard input gives no further answer.
    bool mOverlong = false;
};
