// Splitting texts at separators and reading numbers from them.

#include "host/parse.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "host/errors.h"
#include "host/text.h"

namespace {

constexpr const char* kWhiteSpace = " \t\n\r\f\v";

// mPosition once the token that the end of the text closes has been returned.
constexpr std::string::size_type kFinished = std::string::npos;

[[noreturn]] void RejectNumber(const char* title, const std::string& text, int base) {
    throw KelError(title, strprintf("\"%s\" is not a number in base %d.", text.c_str(), base), "");
}

}  // namespace

// Every separator ends one token and begins the next, so a text with n separators holds n + 1
// tokens, empty ones included: "5+" gives "5" then "", and "" gives one empty token.
StringTokenizer::StringTokenizer(const std::string& text, const std::string& separators)
    : mText(text), mSeparators(separators) {}

std::string StringTokenizer::NextToken() {
    if (mPosition == kFinished) {
        mLastSeparator = '\0';
        return "";
    }
    const std::string::size_type start = mPosition;
    const std::string::size_type end = mText.find_first_of(mSeparators, start);
    if (end == std::string::npos) {
        mLastSeparator = '\0';
        mPosition = kFinished;
        return mText.substr(start);
    }
    mLastSeparator = mText[end];
    mPosition = end + 1;
    return mText.substr(start, end - start);
}

bool StringTokenizer::HasMoreTokens() const {
    return mPosition != kFinished;
}

// What the remaining tokens are made of: the text after the separator last passed.
std::string StringTokenizer::LeftOverString() const {
    return mPosition == kFinished ? "" : mText.substr(mPosition);
}

long StringParseUtility::ParseLong(const std::string& text, int base) {
    if (base != 0 && (base < 2 || base > 36)) RejectNumber("Invalid number base", text, base);

    const std::string::size_type first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) RejectNumber("Invalid number", text, base);
    const char* start = text.c_str() + first;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(start, &end, base);
    if (end == start) RejectNumber("Invalid number", text, base);
    // The number must be all of the text but for trailing blanks; a zero byte inside is not one.
    const auto after = static_cast<std::string::size_type>(end - text.c_str());
    if (text.find_first_not_of(kWhiteSpace, after) != std::string::npos) RejectNumber("Invalid number", text, base);
    if (errno == ERANGE) RejectNumber("Number out of range", text, base);
    return value;
}

std::string StringParseUtility::Trim(const std::string& text, int) {
    const std::string::size_type first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}
