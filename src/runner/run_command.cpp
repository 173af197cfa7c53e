// quenlar run: the tests named, or the pattern tests, one after the other on the identified
// device, with a result line for each on standard output.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "commands.h"
#include "earlier_tries.h"
#include "exit_status.h"
#include "refusal.h"
#include "reply.h"
#include "results_output.h"
#include "run_plan.h"
#include "test_monitor.h"
#include "tested_amount.h"
#include "text_lines.h"

namespace {

constexpr const char* kIdCommand = "<id/>";

/// An ordinary user's tests may run on memory that the kernel can page out, and the kernel
/// hides the physical addresses from such a user, which the component needs to name a DIMM.
void WarnAnOrdinaryUser() {
    if (geteuid() == 0) return;
    const char* machine = std::getenv("QUENLAR_MACHINE");
    const bool simulated = machine != nullptr && *machine != '\0';
    std::cerr << "quenlar: not run as root: the memory under test may not be locked"
              << (simulated ? "" : ", and no failing DIMM can be named") << "\n";
}

/// "  LINE" for each line of the text.
void PrintIndented(const std::string& text) {
    for (const std::string& line : TextLines(text)) std::cout << "  " << line << "\n";
}

/// "NAME  STATE  H:MM:SS", the names padded to one width, then how much it judged and on which
/// try it ended, where the result says; then what the earlier tries met, the modules that it
/// could not read, and an error's title and description.
void PrintResult(const XmlObject& result, const std::string& name, size_t nameWidth) {
    const std::string state = result.GetAttributeValue(xmldef::currentState, "");
    std::cout << name << std::string(nameWidth - name.size(), ' ') << "  " << (state.empty() ? "no state" : state)
              << "  " << result.GetAttributeValue(xmldef::testTime, "");
    const std::optional<ModulesRead> modules = ReadModulesRead(result);
    if (const std::optional<TestedAmount> amount = ReadTestedAmount(result)) std::cout << "  " << Describe(*amount);
    if (modules) std::cout << "  " << Describe(*modules);
    const std::vector<std::string> earlierTries = EarlierTries(result);
    if (!earlierTries.empty()) std::cout << "  on try " << earlierTries.size() + 1;
    std::cout << "\n";
    for (const std::string& note : earlierTries) PrintIndented(note);
    if (modules)
        for (const std::string& line : modules->notRead) PrintIndented(line);
    for (const XmlObject& child : result.Children()) {
        if (child.GetTag() != xmldef::error) continue;
        PrintIndented(child.GetAttributeValue(xmldef::key, ""));
        PrintIndented(child.GetContent());
    }
    std::cout.flush();
}

size_t NameWidth(const std::vector<PlannedTest>& plan) {
    size_t width = 0;
    for (const PlannedTest& test : plan) width = std::max(width, test.name.size());
    return width;
}

}  // namespace

int RunRunCommand(Session& session) {
    // Whatever is wrong with the command line is said before the component identifies anything.
    const RunRequest request = ReadRunRequest(session.options.operands);
    const std::string identification = session.component.Execute(kIdCommand);
    if (session.options.xml) PrintXml(identification);
    const XmlObject devices = ReadReply(identification);
    const std::vector<PlannedTest> plan = PlanRuns(request, devices);
    // What was identified before such an error may still be tested.
    for (const std::string& error : DeviceErrors(devices)) std::cerr << "quenlar: " << error << "\n";
    WarnAnOrdinaryUser();

    const size_t nameWidth = NameWidth(plan);
    bool allPassed = true;
    TestMonitor monitor(session.component, MonitorSettings{.xml = session.options.xml});
    for (const PlannedTest& test : plan) {
        // Once the operator has interrupted, or nobody would see the result, the monitor starts
        // no further test.
        const std::optional<std::string> reply = monitor.Run(test);
        if (!reply) break;
        const XmlObject result = ReadReply(*reply);
        // The operator's mistake, and no verdict on the memory: nothing further runs.
        if (const std::optional<std::string> refusal = ComponentRefusal(test, result)) {
            std::cerr << "quenlar: " << *refusal << "\n";
            // A test that did not pass before it keeps its verdict.
            return allPassed ? exit_status::kNothingRun : exit_status::kNotPassed;
        }
        if (!session.options.xml) PrintResult(result, test.name, nameWidth);
        if (const std::optional<std::string> nothing = NothingToTest(test, result))
            std::cerr << "quenlar: " << *nothing << "\n";
        allPassed = allPassed && result.GetAttributeValue(xmldef::currentState, "") == xmldef::passed;
    }
    if (monitor.Interrupted()) return exit_status::kInterrupted;
    return allPassed ? exit_status::kPassed : exit_status::kNotPassed;
}
