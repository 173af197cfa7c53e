// A value that a test does not take is the operator's mistake, not the memory's: the runner says
// which setting it was and what the test takes, and runs nothing further.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/xml.h"
#include "run_plan.h"

/// "addressTest refuses chunkSize=1M: chunkSize takes 33554432 to 1073741824", with the
/// component's reason, when it gave one, in parentheses after the settings.
std::string RefusalLine(const PlannedTest& test, const std::vector<const PlannedSetting*>& refused,
                        const std::string& reason);

/// The line for a result in which the component refused the operator's settings before it tested
/// anything; none for any other result, and where no setting of the operator's made the refusal:
/// a test's own defaults, and a machine that gives the test nothing to test where the operator
/// set no end of the range, are no mistake of the operator's.
std::optional<std::string> ComponentRefusal(const PlannedTest& test, const XmlObject& result);

/// The test's declared range where the machine leaves it empty, as PlannedTest's noMemory says
/// it; empty where the machine gives the test memory to test.
std::string NoMemory(const XmlObject& declaredTest);

/// The line for a result that found nothing to test because the machine gives the test no
/// memory and the operator set no end of the range; none for any other result.
std::optional<std::string> NothingToTest(const PlannedTest& test, const XmlObject& result);
