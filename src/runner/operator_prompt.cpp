#include "operator_prompt.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

void Write(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

std::vector<std::string> Choices(const XmlObject& prompt) {
    std::vector<std::string> choices;
    for (const XmlObject& option : prompt.Children())
        if (option.GetTag() == xmldef::option) choices.push_back(option.GetAttributeValue(xmldef::caption, ""));
    return choices;
}

/// The choice's number, from 1; none for anything else.
std::optional<size_t> Choice(const std::string& line, size_t choices) {
    const size_t first = line.find_first_not_of(" \t");
    const size_t last = line.find_last_not_of(" \t\r");
    if (first == std::string::npos) return std::nullopt;
    size_t number = 0;
    const char* end = line.data() + last + 1;
    const auto [stop, error] = std::from_chars(line.data() + first, end, number);
    if (error != std::errc() || stop != end || number < 1 || number > choices) return std::nullopt;
    return number;
}

}  // namespace

std::string OperatorPrompt::NoAnswerReason(InputLines::Read read) const {
    if (read == InputLines::Read::failed) return " (" + mInput.Failure() + ")";
    if (read == InputLines::Read::tooLong)
        return " (a line longer than " + std::to_string(InputLines::kMaxLineBytes) + " bytes)";
    return "";
}

OperatorPrompt::OperatorPrompt(std::function<bool()> interrupted)
    : mTerminal(isatty(STDIN_FILENO) == 1), mInput(std::move(interrupted)) {}

std::optional<std::string> OperatorPrompt::Ask(const XmlObject& prompt, const std::string& asker) {
    const std::vector<std::string> choices = Choices(prompt);
    std::string question = (asker.empty() ? "" : asker + ": ") + prompt.GetContent() + "\n";
    for (size_t index = 0; index < choices.size(); ++index)
        question += "  " + std::to_string(index + 1) + "  " + choices[index] + "\n";
    const std::string request = choices.empty() ? "Answer: " : "Answer 1 to " + std::to_string(choices.size()) + ": ";
    Write(question);
    for (;;) {
        Write(request);
        std::string line;
        // Input that has once run past the bound, such as a device that never ends a line, is read
        // no further: the rest of that line holds no answer, and could take without end to pass over.
        const InputLines::Read read = mOverlong ? InputLines::Read::tooLong : mInput.Next(line);
        if (read == InputLines::Read::tooLong) mOverlong = true;
        if (read == InputLines::Read::interrupted) {
            Write("\nquenlar: no answer given\n");
            return std::nullopt;
        }
        if (read != InputLines::Read::line) {
            Write("\nquenlar: standard input has no answer" + NoAnswerReason(read) +
                  ", none given; the test is canceled\n");
            return std::nullopt;
        }
        // A log of the run shows what was answered, as a terminal does.
        if (!mTerminal) Write(line + "\n");
        if (choices.empty()) return line;
        if (const std::optional<size_t> number = Choice(line, choices.size())) return std::to_string(*number - 1);
        Write("quenlar: answer with a number from 1 to " + std::to_string(choices.size()) + "\n");
    }
}
