// Tokenizing and number parsing.
#pragma once

#include <iomanip>
#include <sstream>
#include <string>

/// Splits a text at any of a set of separator characters. Each call of NextToken returns the
/// text up to the next separator, which GetLastSeparator then gives; a separator at the start
/// yields an empty token, so "-5" split at "+-" gives "" then "5".
class StringTokenizer {
public:
    StringTokenizer(const std::string& text, const std::string& separators);
    virtual ~StringTokenizer() {}

    std::string NextToken();
    bool HasMoreTokens() const;
    /// The separator that ended the last token, or '\0' when it ended at the end of the text.
    char GetLastSeparator() const { return mLastSeparator; }
    /// The text not yet returned.
    std::string LeftOverString() const;

private:
    std::string mText;
    std::string mSeparators;
    std::string::size_type mPosition = 0;
    char mLastSeparator = '\0';
};

class StringParseUtility {
public:
    /// The whole text as a number in base (0: by prefix, as strtol); leading and trailing blanks
    /// are allowed. A text that is not such a number, or that does not fit a long, raises a
    /// KelError.
    static long ParseLong(const std::string& text, int base);
    /// The text without leading and trailing white space.
    static std::string Trim(const std::string& text, int);

    /// Reads a number from the start of text in base; 0 when the text does not begin with one.
    template <class T>
    static T StringToValue(const std::string& text, T& out, int base) {
        std::istringstream stream(text);
        stream >> std::setbase(base) >> out;
        if (stream.fail()) out = T{};
        return out;
    }
};
