// printf into a string from a va_list, for the host's variadic text functions.
#pragma once

#include <cstdarg>
#include <string>

namespace host {

/// The text that vprintf would write; empty when the format is null or cannot be formatted.
std::string FormatV(const char* format, va_list arguments);

}  // namespace host
