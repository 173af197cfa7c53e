// What a test's parameter takes, as the test's description in the identification declares it.
#pragma once

#include <string>

#include "host/xml.h"

/// "0 to 5", "from 0" where the maximum does not bound it, "one of a, b" for an enumeration and
/// "0 or 1" for a flag; empty when the declaration sets no limits.
std::string Limits(const XmlObject& parameter);

/// True when the value is plainly one that the parameter does not take: decimal digits, with K,
/// M or G after them, outside the number's limits, or a name that is none of the choices. Any
/// other text is left for the component to read, and to refuse.
bool PlainlyOutside(const XmlObject& parameter, const std::string& value);
