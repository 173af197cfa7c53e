// printf into strings.

#include "host/format.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/text.h"

namespace host {

// Formats in two passes, one to measure and one to write, so long text is not cut.
std::string FormatV(const char* format, va_list arguments) {
    if (format == nullptr) return {};
    va_list again;
    // Measuring uses up arguments, so writing needs its own copy.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        // For "abc" the size is 4, which leaves room for the terminator.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

}  // namespace host

std::string strprintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = host::FormatV(format, arguments);
    va_end(arguments);
    return text;
}
