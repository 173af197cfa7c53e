// quenlar run: the tests named, or the pattern tests, one after the other on the identified
// device, with a result line for each on standard output.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "commands.h"
#include "exit_status.h"
#include "reply.h"
#include "run_plan.h"
#include "test_monitor.h"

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
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::cout << "  " << text.substr(start, end - start) << "\n";
        start = end + 1;
    }
}

/// "NAME  STATE  H:MM:SS", the names padded to one width; then, for an error, its title and
/// description. Returns whether the test passed.
bool PrintResult(const XmlObject& result, const std::string& name, size_t nameWidth) {
    const std::string state = result.GetAttributeValue(xmldef::currentState, "");
    std::cout << name << std::string(nameWidth - name.size(), ' ') << "  " << (state.empty() ? "no state" : state)
              << "  " << result.GetAttributeValue(xmldef::testTime, "") << "\n";
    for (const XmlObject& child : result.Children()) {
        if (child.GetTag() != xmldef::error) continue;
        PrintIndented(child.GetAttributeValue(xmldef::key, ""));
        PrintIndented(child.GetContent());
    }
    std::cout.flush();
    return state == xmldef::passed;
}

}  // namespace

int RunRunCommand(Session& session) {
    // Whatever is wrong with the command line is said before the component identifies anything.
    const RunRequest request = ReadRunRequest(session.options.operands);
    const std::string identification = session.component.Execute(kIdCommand);
    if (session.options.xml) std::cout << identification << std::endl;
    const XmlObject devices = ReadReply(identification);
    const std::vector<PlannedTest> plan = PlanRuns(request, devices);
    // What was identified before such an error may still be tested.
    for (const std::string& error : DeviceErrors(devices)) std::cerr << "quenlar: " << error << "\n";
    WarnAnOrdinaryUser();

    size_t nameWidth = 0;
    for (const PlannedTest& test : plan) nameWidth = std::max(nameWidth, test.name.size());
    bool allPassed = true;
    TestMonitor monitor(session.component, session.options.xml);
    for (const PlannedTest& test : plan) {
        const std::optional<std::string> reply = monitor.Run(test);
        if (!reply) break;
        const XmlObject result = ReadReply(*reply);
        if (session.options.xml) {
            allPassed = allPassed && result.GetAttributeValue(xmldef::currentState, "") == xmldef::passed;
        } else {
            allPassed = PrintResult(result, test.name, nameWidth) && allPassed;
        }
        if (monitor.Interrupted()) break;
    }
    if (monitor.Interrupted()) return exit_status::kInterrupted;
    return allPassed ? exit_status::kPassed : exit_status::kNotPassed;
}
