// quenlar send: XML commands from standard input, one a line, each reply on a line of its own:
// every line but a blank one has its reply, an error element where the line was no command, so
// that a script can pair each reply with its line. A test runs watched, as under quenlar run.
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "exit_status.h"
#include "host/errors.h"
#include "host/text.h"
#include "input_lines.h"
#include "refusal.h"
#include "results_output.h"
#include "run_plan.h"
#include "test_monitor.h"

namespace {

constexpr const char* kNotSent = "Command not sent";

/// What the replies so far make of the exit status.
struct Outcome {
    bool testNotPassed = false;
    bool refused = false;
};

/// The test that the line runs, for the cancellation and the exit status, with the line's
/// parameters as its settings; none for any other command.
std::optional<PlannedTest> TestOf(const std::string& line) {
    XmlObject command;
    try {
        command = XmlObject(line);
    } catch (const KelError&) {
        // The component says what is wrong with it.
        return std::nullopt;
    }
    // By the component's own rule, the whole tag without regard to case: a test that it runs and
    // the runner did not know of would escape the watch.
    if (compare_nocase(command.GetTag(), xmldef::runTest) != 0) return std::nullopt;
    std::vector<PlannedSetting> settings;
    for (const XmlAttribute& attribute : command.Attributes()) {
        const bool addressing = attribute.name == xmldef::device || attribute.name == xmldef::test ||
                                attribute.name == xmldef::component || attribute.name == xmldef::loop ||
                                attribute.name == xmldef::recordNum;
        if (!addressing) settings.push_back(PlannedSetting{attribute.name, attribute.value, ""});
    }
    return PlannedTest{command.GetAttributeValue(xmldef::device, ""),
                       command.GetAttributeValue(xmldef::test, ""),
                       "",
                       line,
                       std::move(settings),
                       ""};
}

/// Why the line is not to be sent; empty when it is.
std::string NotToBeSent(InputLines::Read read, const std::string& line) {
    if (read == InputLines::Read::tooLong)
        return "is longer than " + std::to_string(InputLines::kMaxLineBytes) + " bytes";
    // The component reads a command up to its first NUL byte: the rest would be dropped unseen.
    if (line.find('\0') != std::string::npos) return "holds a NUL byte";
    return "";
}

/// The component's reply to the line, an error element where it raised one; none when the
/// monitor would not start its test.
std::optional<std::string> Send(Session& session, TestMonitor& monitor, const std::optional<PlannedTest>& test,
                                const std::string& line, int number) {
    try {
        if (test) return monitor.Run(*test);
        return session.component.Execute(line);
    } catch (const ComponentError& error) {
        std::cerr << "quenlar: line " << number << ": " << error.what() << "\n";
        return error.Xml();
    }
}

/// A test that never began (its device or its name not found, or a cancelTest for a device
/// that is not there) has no time, and a value that it does not take is refused before it tests:
/// neither is a verdict, as under quenlar run.
bool Refused(const XmlObject& result, const std::optional<PlannedTest>& test) {
    if (!result.HasAttribute(xmldef::testTime)) {
        for (const XmlObject& child : result.Children())
            if (child.GetTag() == xmldef::error) return true;
    }
    return test && ComponentRefusal(*test, result);
}

void Tally(const XmlObject& element, const std::optional<PlannedTest>& test, Outcome& outcome) {
    if (element.GetTag().empty()) {
        for (const XmlObject& child : element.Children()) Tally(child, test, outcome);
    } else if (element.GetTag() == xmldef::error) {
        outcome.refused = true;
    } else if (element.GetTag() == xmldef::testResult) {
        if (Refused(element, test)) {
            outcome.refused = true;
        } else {
            outcome.testNotPassed |= element.GetAttributeValue(xmldef::currentState, "") != xmldef::passed;
        }
    }
}

/// Counts the reply, and keeps it where it is an identification: that declares what the machine
/// gives the tests that later lines run.
void Take(const std::string& reply, const std::optional<PlannedTest>& test, Outcome& outcome,
          XmlObject& identification) {
    try {
        XmlObject element(reply);
        Tally(element, test, outcome);
        if (!test && element.GetTag() == xmldef::idResult) identification = std::move(element);
    } catch (const KelError&) {
        outcome.refused = true;
    }
}

}  // namespace

int RunSendCommand(Session& session) {
    TestMonitor monitor(session.component, MonitorSettings{.xml = false, .progress = false, .answers = false});
    // Once standard output is closed, no command is worth waiting for.
    InputLines input([&monitor] { return monitor.Interrupted() || !ResultsWritten(); });
    Outcome outcome;
    XmlObject identification;
    std::string line;
    for (int number = 1;; ++number) {
        const InputLines::Read read = input.Next(line);
        if (read == InputLines::Read::end || read == InputLines::Read::interrupted) break;
        if (read == InputLines::Read::failed) {
            std::cerr << "quenlar: cannot read standard input: " << input.Failure() << "\n";
            outcome.refused = true;
            break;
        }
        if (read == InputLines::Read::line && line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // A line to answer, and nobody to read the answer: it is not sent. Asked here rather than
        // after a reply, since the reader may leave once it has read the last.
        if (!ResultsWritten()) break;
        const std::string why = NotToBeSent(read, line);
        std::optional<PlannedTest> test = why.empty() ? TestOf(line) : std::nullopt;
        // A machine that gives the test no memory makes its empty range a verdict, as under run.
        if (const XmlObject* declared = test ? FindTest(identification, test->device, test->name) : nullptr)
            test->noMemory = NoMemory(*declared);
        std::string reply;
        if (!why.empty()) {
            std::cerr << "quenlar: line " << number << ": " << why << "; not sent\n";
            reply = KelError(kNotSent, "The line " + why, "").GetXml();
        } else if (std::optional<std::string> answered = Send(session, monitor, test, line, number)) {
            reply = std::move(*answered);
        } else {
            break;
        }
        PrintXml(reply);
        Take(reply, test, outcome, identification);
        if (monitor.Interrupted()) break;
    }
    if (monitor.Interrupted()) return exit_status::kInterrupted;
    if (outcome.testNotPassed) return exit_status::kNotPassed;
    return outcome.refused ? exit_status::kNothingRun : exit_status::kPassed;
}
