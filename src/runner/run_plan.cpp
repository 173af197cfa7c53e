/*
 * Turns the command line's operands into a list of checked tests, each with the XML command that
 * runs it. ReadRunRequest sorts the operands into test names and settings without needing the
 * identification. PlanRuns then matches them against what the devices offer: it picks the tests,
 * makes sure that each setting belongs to at least one of them, and checks the values test by test
 * while building the commands. A mistake raises a RunnerError, so a plan is returned whole or not
 * at all.
 */
#include "run_plan.h"

#include <algorithm>
#include <optional>

#include "parameter_limits.h"
#include "refusal.h"
#include "runner_error.h"

namespace {

// With no test named on the command line, the plan follows this order, not the one in which the
// component lists its tests.
constexpr const char* kPatternTests[] = {"addressTest", "randomAddressTest", "readTest",
                                         "marchTest",   "noiseTest",         "walkTest"};

// Every test takes it, declared or not. A retry passes a test that failed once, and an
// intermittent error is the one a retry would hide: none unless asked for.
constexpr const char* kNoRetries = "0";

// Both pointers lead into the identification's tree, which must stay alive and unchanged while an
// offer is in use.
struct OfferedTest {
    const XmlObject* device;
    const XmlObject* test;
};

// Keeps the identification's order. Whatever else stands beside the tests, such as an error inside
// a device, is passed over, so the tests of a device that also holds an error stay on offer.
std::vector<OfferedTest> Offer(const XmlObject& identification) {
    std::vector<OfferedTest> offer;
    for (const XmlObject& device : identification.Children()) {
        if (device.GetTag() != xmldef::device) continue;
        for (const XmlObject& test : device.Children())
            if (test.GetTag() == xmldef::test) offer.push_back({&device, &test});
    }
    return offer;
}

std::string Name(const XmlObject& element) {
    return element.GetAttributeValue(xmldef::name, "");
}

bool Declares(const XmlObject& test, const std::string& parameter) {
    return parameter == xmldef::retries || FindParameter(test, parameter) != nullptr;
}

/// "a, b, c", each name once, in the order first met.
std::string NameList(const std::vector<std::string>& names) {
    std::vector<std::string> listed;
    for (const std::string& name : names)
        if (std::find(listed.begin(), listed.end(), name) == listed.end()) listed.push_back(name);
    std::string list;
    for (const std::string& name : listed) list += (list.empty() ? "" : ", ") + name;
    return list.empty() ? "none" : list;
}

/// The test of that name on offer; null when none is.
const OfferedTest* Offered(const std::vector<OfferedTest>& offer, const std::string& name) {
    // The search stops at the first match: where two devices offer a test of the same name, the
    // device listed first gets it.
    const auto found = std::find_if(offer.begin(), offer.end(),
                                    [&](const OfferedTest& offered) { return Name(*offered.test) == name; });
    return found == offer.end() ? nullptr : &*found;
}

std::string OfferedNames(const std::vector<OfferedTest>& offer) {
    std::vector<std::string> names;
    names.reserve(offer.size());
    for (const OfferedTest& offered : offer) names.push_back(Name(*offered.test));
    return NameList(names);
}

const OfferedTest& Find(const std::vector<OfferedTest>& offer, const std::string& name) {
    if (const OfferedTest* found = Offered(offer, name)) return *found;
    throw RunnerError("the component offers no test " + name + "; it offers " + OfferedNames(offer));
}

// A machine offers the read test only where it can see the errors that reading provokes.
std::vector<const OfferedTest*> PatternTestsOnOffer(const std::vector<OfferedTest>& offer) {
    std::vector<const OfferedTest*> tests;
    for (const char* name : kPatternTests)
        if (const OfferedTest* offered = Offered(offer, name)) tests.push_back(offered);
    if (!tests.empty()) return tests;
    throw RunnerError("the component offers none of the pattern tests " +
                      NameList({std::begin(kPatternTests), std::end(kPatternTests)}) + "; it offers " +
                      OfferedNames(offer));
}

void CheckSettings(const RunRequest& request, const std::vector<const OfferedTest*>& tests) {
    for (const auto& [parameter, value] : request.settings) {
        // One test that takes the parameter is enough: if only walkTest of two chosen tests
        // declares it, the setting passes here and Plan leaves it out for the other. The capture
        // has an initializer because C++17 does not let a lambda capture a structured binding by
        // name.
        const bool known = std::any_of(tests.begin(), tests.end(), [&parameter = parameter](const OfferedTest* test) {
            return Declares(*test->test, parameter);
        });
        if (known) continue;
        std::vector<std::string> testNames;
        std::vector<std::string> parameters;
        for (const OfferedTest* test : tests) {
            testNames.push_back(Name(*test->test));
            for (const XmlObject& child : test->test->Children())
                if (child.GetTag() == xmldef::parameter) parameters.push_back(Name(child));
        }
        // Added by hand since a test need not declare it; NameList drops the duplicate when one
        // does.
        parameters.push_back(xmldef::retries);
        if (tests.size() == 1)
            throw RunnerError(testNames.front() + " has no parameter " + parameter + "; its parameters are " +
                              NameList(parameters));
        throw RunnerError("none of " + NameList(testNames) + " has a parameter " + parameter +
                          "; their parameters are " + NameList(parameters));
    }
}

std::string RunCommand(const OfferedTest& offered, const std::vector<PlannedSetting>& settings) {
    XmlObject command;
    command.SetTag(xmldef::runTest);
    command.SetAttribute(xmldef::device, Name(*offered.device));
    command.SetAttribute(xmldef::test, Name(*offered.test));
    // The default goes in ahead of the loop, so that the operator's own retries, if given, is set
    // after it.
    command.SetAttribute(xmldef::retries, kNoRetries);
    // The other tests' parameters stay out: they mean nothing to this one.
    for (const PlannedSetting& setting : settings) command.SetAttribute(setting.name, setting.value);
    return command.GetXmlString();
}

/// Why the test would refuse the operator's value of the parameter; none when it takes it.
std::optional<RefusedValue> Refusal(const XmlObject* declared, const std::string& parameter, const std::string& value) {
    // Here the declaration may be null, since Plan lets retries through without one; for any other
    // parameter Plan has already skipped the test that does not declare it.
    if (parameter == xmldef::retries) return RefuseRetries(declared, value);
    return declared != nullptr ? Refuse(*declared, value) : std::nullopt;
}

// One lookup of each parameter's declaration serves its limits and its check.
PlannedTest Plan(const OfferedTest& offered, const RunRequest& request) {
    PlannedTest test;
    test.device = Name(*offered.device);
    test.name = Name(*offered.test);
    test.caption = offered.test->GetAttributeValue(xmldef::caption, "");
    // Taken from the declaration alone, whatever start or end the operator sets.
    test.noMemory = NoMemory(*offered.test);
    for (const auto& [parameter, value] : request.settings) {
        const XmlObject* declared = FindParameter(*offered.test, parameter);
        // Passes over a setting meant for another of the chosen tests; CheckSettings has made sure
        // that at least one takes it.
        if (declared == nullptr && !Declares(*offered.test, parameter)) continue;
        test.settings.push_back({parameter, value, declared != nullptr ? Limits(*declared) : ""});
        if (const std::optional<RefusedValue> refused = Refusal(declared, parameter, value)) {
            // A copy is altered for the message: the limits that the check itself reports replace
            // the declared ones, and a refusal that is not about the limits clears them, so that
            // RefusalLine ends without its "takes" part. The pointer to this local is used only
            // until the line is built.
            PlannedSetting told = test.settings.back();
            if (!refused->takes.empty()) told.limits = refused->takes;
            if (!refused->aboutTheLimits) told.limits.clear();
            throw RunnerError(RefusalLine(test, {&told}, refused->reason));
        }
    }
    test.command = RunCommand(offered, test.settings);
    return test;
}

}  // namespace

RunRequest ReadRunRequest(const std::vector<std::string>& operands) {
    RunRequest request;
    for (const std::string& operand : operands) {
        // Splits at the first equals sign, so a value may hold more of them: "a=b=c" sets a to
        // "b=c".
        const size_t equals = operand.find('=');
        if (equals == std::string::npos) {
            // Names are kept as given, duplicates included: a test named twice is planned twice.
            // Whether it exists is found out in PlanRuns.
            request.tests.push_back(operand);
            continue;
        }
        std::string name = operand.substr(0, equals);
        std::string value = operand.substr(equals + 1);
        if (name.empty()) throw RunnerError("\"" + operand + "\" sets no parameter: write NAME=VALUE");
        // An empty value would select the parameter's default, which for endAddress is all memory.
        if (value.empty()) throw RunnerError(name + " is given no value");
        const bool repeated = std::any_of(request.settings.begin(), request.settings.end(),
                                          [&](const auto& setting) { return setting.first == name; });
        if (repeated) throw RunnerError(name + " is set twice");
        // The moves come last, because the checks and messages above still read both strings.
        request.settings.emplace_back(std::move(name), std::move(value));
    }
    return request;
}

// Matches the device as well as the test, and returns null when no pair fits. The result points
// into the identification, not into the temporary offer, so it outlives this call.
const XmlObject* FindTest(const XmlObject& identification, const std::string& device, const std::string& test) {
    for (const OfferedTest& offered : Offer(identification))
        if (Name(*offered.device) == device && Name(*offered.test) == test) return offered.test;
    return nullptr;
}

std::vector<PlannedTest> PlanRuns(const RunRequest& request, const XmlObject& identification) {
    // The chosen tests are pointers into this vector, so it must not grow or go away before the
    // plan is built.
    const std::vector<OfferedTest> offer = Offer(identification);
    std::vector<const OfferedTest*> tests;
    if (request.tests.empty()) tests = PatternTestsOnOffer(offer);
    for (const std::string& name : request.tests) tests.push_back(&Find(offer, name));
    CheckSettings(request, tests);

    // Every test is checked before the first one starts.
    std::vector<PlannedTest> plan;
    plan.reserve(tests.size());
    for (const OfferedTest* test : tests) plan.push_back(Plan(*test, request));
    return plan;
}
