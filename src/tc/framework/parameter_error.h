// The refusal of a parameter's text, which reads the same for every kind of parameter.
#pragma once

#include <string>

#include "host/errors.h"
#include "host/value_expression.h"

[[noreturn]] inline void RefuseParameter(const std::string& description) {
    throw FrontendError(kParameterOutOfRange, description);
}
