// A test that does what its command asks.
#include "framework/support/minimal_test.h"

#include <chrono>
#include <thread>

#include "host/errors.h"

// Looks up the command's outcome in a table of small functions and lets the one found pass, fail,
// throw, prompt or wait. The run count and the last outcome are members that also go through the
// stream, so they can be checked on a reloaded test.
MinimalTest::MinimalTest(Device* device) : Stored("minimalTest", device) {
    caption = "Minimal test";
    description = "Passes, fails, throws, prompts or waits, as asked";
    interactive = true;
    quick = true;
}

void MinimalTest::ReadAndWrite(ptstream& stream, direction dir, unsigned int version) {
    Test::ReadAndWrite(stream, dir, version);
    Transfer(stream, dir, runs, lastOutcome);
}

EnumerationParameter MinimalTest::Outcomes() {
    EnumerationParameter outcomes("outcome", "Outcome", "What the test does", "pass");
    // Keep these names in step with the table in DoRun, which throws for a name it does not hold.
    for (const char* name : {"pass", "fail", "throw", "prompt", "wait", "stop", "recover"})
        outcomes.AddOption(name, name, "");
    return outcomes;
}

bool MinimalTest::DoRun(const XmlObject& command) {
    // The lambdas capture nothing, so they convert to plain function pointers and the table can be
    // constexpr; the test is handed in as an argument.
    static constexpr struct {
        const char* outcome;
        bool (*run)(MinimalTest& test);
    } kOutcomes[] = {
        {"pass", [](MinimalTest&) { return true; }},
        {"fail", [](MinimalTest&) { return false; }},
        {"throw",
         [](MinimalTest&) -> bool { throw KelError("Minimal failure", "The command asked for a failure", ""); }},
        {"prompt", [](MinimalTest& test) { return test.PromptUser("Is the lamp lit?", "Yes", "No") == 0; }},
        {"wait", [](MinimalTest& test) { return test.WaitForCancel(); }},
        {"stop", [](MinimalTest& test) { return test.StopOnTheLastTry(); }},
        {"recover",
         [](MinimalTest& test) {
             if (test.GetCurrentTry() == 1) throw KelError("Minimal failure", "The first try failed", "");
             return true;
         }},
    };
    // Counted and noted before the lookup, so that a run that throws, even for an unknown outcome,
    // still shows in both.
    ++runs;
    lastOutcome = command.GetAttributeValue("outcome", "pass");
    for (const auto& known : kOutcomes)
        if (lastOutcome == known.outcome) return known.run(*this);
    throw KelError("Unknown outcome", lastOutcome, "");
}

// Halfway, so that the host sees the test running; then only the cancellation ends it.
bool MinimalTest::WaitForCancel() {
    SetProgress(1, 2);
    // A host that never cancels must not hang its tests.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!IsCanceled()) {
        if (std::chrono::steady_clock::now() > deadline) throw KelError("Never canceled", name, "");
        std::this_thread::yield();
    }
    return true;
}

bool MinimalTest::StopOnTheLastTry() {
    // With 2 retries, tries 1 and 2 throw here and try 3 goes on to wait.
    if (GetCurrentTry() <= retries) throw KelError("Minimal failure", "Not yet the last try", "");
    WaitForCancel();
    // Reached only after a cancellation, since the wait throws its own error at the deadline; the
    // run then ends in an error, not a pass.
    throw KelError("Canceled", "", "");
}

ClassRegistrar<MinimalTest> MinimalTestClassRegistrar;
