// What quenlar run is asked for, checked against the tests on offer before any of them runs: a
// parameter name that no test knows would be ignored, a mistyped endAddress tests all memory, and
// a value that a test does not take would only be refused once the tests before it had run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/xml.h"

struct RunRequest {
    /// The tests as named; empty for the pattern tests that are on offer.
    std::vector<std::string> tests;
    /// NAME=VALUE, in the order given.
    std::vector<std::pair<std::string, std::string>> settings;
};

/// Splits the operands into tests and settings; raises a RunnerError for a setting without a
/// name or a value, and for a name set twice.
RunRequest ReadRunRequest(const std::vector<std::string>& operands);

/// A setting as one test takes it.
struct PlannedSetting {
    std::string name;
    std::string value;
    /// What the test's parameter takes, as Limits says it.
    std::string limits;
};

struct PlannedTest {
    std::string device;
    std::string name;
    std::string caption;
    /// The runTest command, with the settings that this test declares.
    std::string command;
    /// The operator's settings that the command carries.
    std::vector<PlannedSetting> settings;
    /// Where the machine gives the test no memory to test, the range that it gives ("from 0 to
    /// 0"); empty otherwise.
    std::string noMemory;
};

/// The id reply's declaration of the device's test; null where it declares none.
const XmlObject* FindTest(const XmlObject& identification, const std::string& device, const std::string& test);

/// The tests to run, in order, from the id reply; raises a RunnerError for a test that no device
/// offers, for a setting that none of the tests declares, and for a value that a test would
/// refuse (Refuse, RefuseRetries), so that every value is checked before the first test runs.
std::vector<PlannedTest> PlanRuns(const RunRequest& request, const XmlObject& identification);
