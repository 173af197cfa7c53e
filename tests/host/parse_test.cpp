/*
 * Checks the tokenizer, the number parsers and Trim against tables of texts with the results
 * expected of them. Split runs the tokenizer to its end and records a Step per token, so one
 * comparison covers tokens, separators and remainders together. ParseLong is held to strict
 * reading that throws KelError, while StringToValue gives 0 for text that starts with no number.
 */
#include "host/parse.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "host/errors.h"

namespace {

struct Step {
    std::string token;
    char separator;
    std::string leftOver;
};

// Every token with the separator that ended it and what was left after it.
std::vector<Step> Split(const std::string& text) {
    StringTokenizer tokenizer(text, "+-*/");
    std::vector<Step> steps;
    // HasMoreTokens is true even for an empty text, so "" yields one empty step. Likewise "5+"
    // yields "5" and then an empty token, because a separator at the end still has an operand
    // after it.
    while (tokenizer.HasMoreTokens()) {
        std::string token = tokenizer.NextToken();
        steps.push_back({token, tokenizer.GetLastSeparator(), tokenizer.LeftOverString()});
    }
    return steps;
}

bool operator==(const Step& a, const Step& b) {
    return a.token == b.token && a.separator == b.separator && a.leftOver == b.leftOver;
}

// GoogleTest finds this by its name when a comparison fails. The end-of-text separator '\0' is
// shown as 0, since a raw null character would be invisible in the message.
void PrintTo(const Step& step, std::ostream* out) {
    *out << '"' << step.token << "\" '" << (step.separator != '\0' ? step.separator : '0') << "' \"" << step.leftOver
         << '"';
}

TEST(StringTokenizer, SplitsExpressionsIntoOperandsAndOperators) {
    const struct {
        const char* text;
        std::vector<Step> steps;
    } cases[] = {
        {"-5", {{"", '-', "5"}, {"5", '\0', ""}}},
        {"4+3*2", {{"4", '+', "3*2"}, {"3", '*', "2"}, {"2", '\0', ""}}},
        {"(1+2)", {{"(1", '+', "2)"}, {"2)", '\0', ""}}},
        {"5+", {{"5", '+', ""}, {"", '\0', ""}}},
        {"2*-3", {{"2", '*', "-3"}, {"", '-', "3"}, {"3", '\0', ""}}},
        {"", {{"", '\0', ""}}},
        {"MAX", {{"MAX", '\0', ""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.steps) << c.text;
}

TEST(StringTokenizer, StartsWithTheWholeTextAndEndsEmpty) {
    StringTokenizer tokenizer("1/2", "/");
    EXPECT_TRUE(tokenizer.HasMoreTokens());
    EXPECT_EQ(tokenizer.LeftOverString(), "1/2");
    EXPECT_EQ(tokenizer.GetLastSeparator(), '\0');
    tokenizer.NextToken();
    tokenizer.NextToken();
    EXPECT_FALSE(tokenizer.HasMoreTokens());
    EXPECT_EQ(tokenizer.NextToken(), "");
    EXPECT_EQ(tokenizer.GetLastSeparator(), '\0');
}

TEST(ParseLong, ReadsTheWholeTextInTheBase) {
    const struct {
        const char* text;
        int base;
        long value;
    } cases[] = {
        {"42", 10, 42},
        {"  -17 \t", 10, -17},
        {"+8", 10, 8},
        {"0B", 16, 11},
        {"0x1f", 16, 31},
        {"ff\n", 16, 255},
        {"0x10", 0, 16},
        {"010", 0, 8},
        {"9223372036854775807", 10, LONG_MAX},
        {"-9223372036854775808", 10, LONG_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(StringParseUtility::ParseLong(c.text, c.base), c.value) << c.text;
}

// Bases 1 and 37 lie just outside the 2 to 36 that strtol takes, and "08" fails in base 0 because
// the leading 0 selects octal, which has no digit 8. The last text is three characters with a null
// in the middle: a parser that stopped there would accept it as 7. Its literal is split so that
// the 1 is not taken into the escape.
TEST(ParseLong, RejectsWhatIsNotAWholeNumberThatFits) {
    const struct {
        std::string text;
        int base;
    } cases[] = {
        {"", 10},
        {"   ", 10},
        {"12abc", 10},
        {"abc", 10},
        {"0x", 16},
        {"1 2", 10},
        {"- 5", 10},
        {"12", 1},
        {"12", 37},
        {"08", 0},
        {"9223372036854775808", 10},
        {"-9223372036854775809", 10},
        {std::string("7\0"
                     "1",
                     3),
         10},
    };
    for (const auto& c : cases) EXPECT_THROW(StringParseUtility::ParseLong(c.text, c.base), KelError) << c.text;
}

TEST(Trim, RemovesWhiteSpaceAtBothEnds) {
    EXPECT_EQ(StringParseUtility::Trim(" \t DIMM 1 \r\n", 0), "DIMM 1");
    EXPECT_EQ(StringParseUtility::Trim("x", 0), "x");
    EXPECT_EQ(StringParseUtility::Trim(" \n ", 0), "");
    EXPECT_EQ(StringParseUtility::Trim("", 0), "");
}

TEST(StringToValue, ReadsANumberAtTheStartOrGivesZero) {
    unsigned long out = 0;
    EXPECT_EQ(StringParseUtility::StringToValue(std::string("512"), out, 10), 512u);
    EXPECT_EQ(StringParseUtility::StringToValue(std::string("x512"), out, 10), 0u);
}

}  // namespace
