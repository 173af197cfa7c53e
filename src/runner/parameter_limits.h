// What a test's parameter takes, as the test's description in the identification declares it.
#pragma once

#include <optional>
#include <string>

#include "host/xml.h"

/// The test's parameter element of that name; null when it declares none.
const XmlObject* FindParameter(const XmlObject& test, const std::string& name);

/// "0 to 5", "from 0" where the maximum does not bound it, "one of a, b" for an enumeration and
/// "0 or 1" for a flag; empty when the declaration sets no limits.
std::string Limits(const XmlObject& parameter);

/// Why a test would refuse a value, in the words of the runner's refusal line.
struct RefusedValue {
    /// The component's own reason where the limits do not say it; empty where they do.
    std::string reason;
    /// What the parameter takes, where it is more than its limits say.
    std::string takes;
    /// False where the reason has nothing to do with the limits, as a divisor of 0.
    bool aboutTheLimits = true;
};

/// Why the declared parameter does not take the value, by the component's own reading of it;
/// none when it does. A number is read in each type that its declared limits fit, and refused
/// only where every such type refuses it, so that no value that the test takes is refused.
std::optional<RefusedValue> Refuse(const XmlObject& parameter, const std::string& value);

/// The retries that the runner asks for: a whole number in decimal, within the declared limits,
/// or from 0 to 5 where the test declares none. The component's own reading of the attribute
/// takes its leading digits, so that 1.9 or 5+1 would not be what was asked.
std::optional<RefusedValue> RefuseRetries(const XmlObject* parameter, const std::string& value);
