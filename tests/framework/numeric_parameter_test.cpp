/*
 * Checks how a NumericParameter turns text into a number: the expression grammar, overflow in int,
 * unsigned int and unsigned long long, the limits, the default, copying and storage. Declared
 * builds a parameter with known limits. Evaluate calls the calculation alone, while Refusal goes
 * through SetValue, which also applies the limits. Both refusal helpers reduce an error to its
 * description or "accepted", so the tables can hold the expected outcome as text.
 */
#include "framework/numeric_parameter.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/support/attributes.h"
#include "framework/support/range_refusal.h"
#include "host/errors.h"
#include "stream_file.h"

namespace {

// MIN and MAX are 3 and 1000 in every expression of these tests, unless a test declares others.
template <class T>
NumericParameter<T> Declared(T minimum = 3, T maximum = 1000, T defaultValue = 0) {
    NumericParameter<T> parameter;
    // Set takes the default before the limits, while this helper takes it last.
    parameter.Set("count", "Count", "How many", defaultValue, minimum, maximum);
    return parameter;
}

template <class T>
T Evaluate(const std::string& text) {
    // CalculateFromString does not apply the limits: "4K" gives 4096 although the maximum is 1000.
    // The limits matter here only as the values of MIN and MAX.
    return Declared<T>().CalculateFromString(text);
}

// The description of the error that the text raises, or "accepted".
template <class T>
std::string Refusal(NumericParameter<T> parameter, const std::string& text) {
    // The parameter is a copy, so a text accepted here leaves the caller's object as it was.
    return RangeRefusal([&] { parameter.SetValue(text); }, text);
}

template <class T>
std::string EvaluationRefusal(const std::string& text) {
    // Only evaluation can fail here. The range message may still appear, because a number that
    // doesn't fit the type is reported with the same words.
    return RangeRefusal([&] { Evaluate<T>(text); }, text);
}

std::string Nested(int depth) {
    // Nested(2) is "((1))": the depth counts pairs of parentheses.
    return std::string(depth, '(') + "1" + std::string(depth, ')');
}

TEST(ValueExpression, EvaluatesInEachValueType) {
    // Operators of equal rank go from left to right: 10-2-3 is 5, not 11, and 24/4/2 is 3, not 12.
    // Empty or blank text is 0. K, M and G multiply by 1024, 1024² and 1024³. "1G-1+1G" reaches
    // INT_MAX without passing it on the way: 1073741823 + 1073741824.
    const struct {
        const char* text;
        int asInt;
        unsigned int asUnsigned;
        unsigned long long asWide;
    } cases[] = {
        {"2+3*4", 14, 14, 14},
        {"10-2-3", 5, 5, 5},
        {"10-2+3", 11, 11, 11},
        {"2*3-4", 2, 2, 2},
        {"24/4/2", 3, 3, 3},
        {"(10-2)-3", 5, 5, 5},
        {"2*(3+4)", 14, 14, 14},
        {"((2+3)*4)", 20, 20, 20},
        {"10-(3-2)", 9, 9, 9},
        {"3-2+MAX-MAX", 1, 1, 1},
        {"(1+(2*(3+4)))*2-1", 29, 29, 29},
        {" 1 + 2 ", 3, 3, 3},
        {"", 0, 0, 0},
        {"   ", 0, 0, 0},
        {"MAX", 1000, 1000, 1000},
        {"MIN", 3, 3, 3},
        {"MAX-MIN*2", 994, 994, 994},
        {"4K", 4096, 4096, 4096},
        {"4M", 4 << 20, 4u << 20, 4ull << 20},
        {"1G+1", (1 << 30) + 1, (1u << 30) + 1, (1ull << 30) + 1},
        {"0x1F", 31, 31, 31},
        {"0xff", 255, 255, 255},
        {"+5", 5, 5, 5},
        {"1G-1+1G", INT_MAX, (1u << 31) - 1, (2ull << 30) - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Evaluate<int>(c.text), c.asInt) << c.text;
        EXPECT_EQ(Evaluate<unsigned int>(c.text), c.asUnsigned) << c.text;
        EXPECT_EQ(Evaluate<unsigned long long>(c.text), c.asWide) << c.text;
    }
}

// Wrapped, each would be a number that nobody wrote: 1G*5 is 1G in 32 bits, and 0-1 the largest.
TEST(ValueExpression, RefusesArithmeticThatLeavesItsTypeWithTheRangeError) {
    // Intermediate results count too. 10-(2-3) would end at 11, but its group is -1, which no
    // unsigned type holds. 0-65536*32768-1 fails in int at the product, 2147483648; the unsigned
    // types hold that product and fail at the subtraction from 0.
    const struct {
        const char* text;
        bool refusedAsInt;
        bool refusedAsUnsigned;
        bool refusedAsWide;
    } cases[] = {
        {"1G*5", true, true, false},
        {"1G*2", true, false, false},
        {"3G+2G", true, true, false},
        {"2147483647+1", true, false, false},
        {"4294967295+1", true, true, false},
        {"65536*65536", true, true, false},
        {"0-1", false, true, true},
        {"-5", false, true, true},
        {"10-(2-3)", false, true, true},
        {"-(2+3)*2", false, true, true},
        {"(0-7)/2", false, true, true},
        {"0-2147483647-2", true, true, true},
        {"0-65536*32768-1", true, true, true},
        {"18446744073709551615+1", true, true, true},
        {"4294967296G*4294967296", true, true, true},
        {"MAX*MAX*MAX*MAX", true, true, false},
    };
    for (const auto& c : cases) {
        // The message quotes the whole text, not the part that overflowed, and names the declared
        // limits even though the type's range was exceeded.
        const std::string refused = std::string("You entered ") + c.text + ", please enter a value between 3 and 1000";
        const auto expected = [&](bool refusedInType) { return refusedInType ? refused : std::string("accepted"); };
        EXPECT_EQ(EvaluationRefusal<int>(c.text), expected(c.refusedAsInt)) << c.text;
        EXPECT_EQ(EvaluationRefusal<unsigned int>(c.text), expected(c.refusedAsUnsigned)) << c.text;
        EXPECT_EQ(EvaluationRefusal<unsigned long long>(c.text), expected(c.refusedAsWide)) << c.text;
    }
    // INT_MIN has to be reached by subtraction, since 2147483648 is already too large to be read
    // as an int.
    EXPECT_EQ(Evaluate<int>("0-2147483647-1"), INT_MIN);
    EXPECT_EQ(Evaluate<int>("-(2+3)*2"), -10);
    EXPECT_EQ(Evaluate<unsigned long long>("1G*5"), 5ull << 30);
}

TEST(ValueExpression, ReadsNumbersUpToTheLargestOfTheirType) {
    EXPECT_EQ(Evaluate<int>("2147483647"), INT_MAX);
    EXPECT_EQ(Evaluate<int>("0x7fffffff"), INT_MAX);
    EXPECT_EQ(Evaluate<unsigned int>("4294967295"), UINT_MAX);
    EXPECT_EQ(Evaluate<unsigned int>("0xFFFFFFFF"), UINT_MAX);
    EXPECT_EQ(Evaluate<unsigned long long>("18446744073709551615"), ULLONG_MAX);
    // Leading zeros neither make the number octal, which would give 34, nor count towards its
    // size.
    EXPECT_EQ(Evaluate<unsigned int>("000000000000000000000042"), 42u);
    // 64 levels are the deepest nesting accepted; 65 are refused in a later test.
    EXPECT_EQ(Evaluate<int>(Nested(64)), 1);
}

// Read in part, each would be the number that it begins with: 4g would be 4, 1.5G 1G.
TEST(ValueExpression, RefusesANumberNotWrittenWholeWithTheRangeError) {
    // Suffixes, the 0x prefix and the names MIN and MAX depend on case, and a hexadecimal number
    // takes no suffix. A minus may open an expression, as in "-5", but may not follow another
    // operator, as in "2*-3" or "--5".
    for (const char* text :
         {"4g",  "1.5G",    "256MB", "4MM", "12abc", "1e6",  "0X10", "0x", "0x10K", "0xG", "K", "max",
          "Max", "MAXIMUM", "\t7",   "7)",  "(5))",  "2(3)", "()",   "5-", "2**3",  "--5", "-", "2*-3"}) {
        const std::string refused = std::string("You entered ") + text + ", please enter a value between 3 and 1000";
        EXPECT_EQ(EvaluationRefusal<int>(text), refused) << text;
        EXPECT_EQ(EvaluationRefusal<unsigned int>(text), refused) << text;
        EXPECT_EQ(EvaluationRefusal<unsigned long long>(text), refused) << text;
    }
}

TEST(ValueExpression, RefusesWhatNoValueOfTheTypeCanStandFor) {
    // These three errors have texts of their own, which don't quote the input; the other refusals
    // in the table, bar one division, use the range message.
    const std::string malformed = "Malformed expression, Check your parenthesis.";
    const std::string divide = "Please don't divide by zero.";
    const std::string tooDeep = "Parentheses are nested more than 64 deep.";
    const auto range = [](const std::string& text) {
        return "You entered " + text + ", please enter a value between 3 and 1000";
    };
    // "5/" is a missing operand and not a division by zero. 2097152K is 2^31, which fits unsigned
    // int but not int. INT_MIN divided by -1 would be 2147483648, so int has a message for it,
    // while unsigned int already fails at 0-2147483647. With 10000 unclosed parentheses the
    // missing bracket is reported, not the depth.
    const struct {
        std::string text;
        std::string asInt;
        std::string asUnsigned;
    } cases[] = {
        {"(2+3", malformed, malformed},
        {"(", malformed, malformed},
        {"(1)+(2", malformed, malformed},
        {"8/(2-2)", divide, divide},
        {"5/", range("5/"), range("5/")},
        {"2147483648", range("2147483648"), "accepted"},
        {"4294967296", range("4294967296"), range("4294967296")},
        {"0x80000000", range("0x80000000"), "accepted"},
        {"0x100000000", range("0x100000000"), range("0x100000000")},
        // A suffix does not shift a number out of its type.
        {"2G", range("2G"), "accepted"},
        {"4G", range("4G"), range("4G")},
        {"2097152K", range("2097152K"), "accepted"},
        {"4294967296K", range("4294967296K"), range("4294967296K")},
        {"(0-2147483647-1)/(0-1)", "-2147483648 divided by -1 is larger than 2147483647.",
         range("(0-2147483647-1)/(0-1)")},
        {Nested(65), tooDeep, tooDeep},
        {Nested(10000), tooDeep, tooDeep},
        {std::string(10000, '('), malformed, malformed},
    };
    for (const auto& c : cases) {
        // Some texts run to thousands of characters, so a failure prints only the first 40.
        EXPECT_EQ(EvaluationRefusal<int>(c.text), c.asInt) << c.text.substr(0, 40);
        EXPECT_EQ(EvaluationRefusal<unsigned int>(c.text), c.asUnsigned) << c.text.substr(0, 40);
    }
    EXPECT_EQ(EvaluationRefusal<unsigned long long>("18446744073709551616"), range("18446744073709551616"));
    // 17179869184 is 2^34, so with G it is 2^64, one more than the type holds. One G less still
    // fits.
    EXPECT_EQ(EvaluationRefusal<unsigned long long>("17179869184G"), range("17179869184G"));
    EXPECT_EQ(Evaluate<unsigned long long>("17179869183G"), 17179869183ull << 30);
}

TEST(ValueExpression, GroupTakesItsOperandsFromTheTokenizerAndLeavesTheNextOperator) {
    NumericParameter<int> parameter = Declared<int>();
    // The operators are the separators, so the first token is "(2" with its parenthesis still on
    // it.
    StringTokenizer tokenizer("(2+3)*4", "+-*/");
    // The group reads on through the same tokenizer until "3)" closes it. That moves the caller's
    // position too, so the caller can go on with '*' and "4".
    EXPECT_EQ(parameter.ReplaceMaxMin(tokenizer.NextToken(), tokenizer), 5);
    EXPECT_EQ(tokenizer.GetLastSeparator(), '*');
    EXPECT_EQ(tokenizer.NextToken(), "4");
}

TEST(NumericParameter, AcceptsZeroOnlyWhenWrittenAsZero) {
    // The minimum is 0, so the limits alone would let a zero through. Still, "1-1" and "MIN" are
    // refused although both come to 0; only the exact text "0" counts. Blanks are not the empty
    // text either, so they don't select the default.
    const NumericParameter<unsigned int> parameter = Declared<unsigned int>(0, 10);
    EXPECT_EQ(Refusal(parameter, "0"), "accepted");
    for (const char* text : {"00", "0x0", "0K", "1-1", "(0)", "   ", "MIN", "zero"})
        EXPECT_EQ(Refusal(parameter, text),
                  std::string("You entered ") + text + ", please enter a value between 0 and 10");
}

TEST(NumericParameter, ChecksTheLimitsInItsOwnType) {
    // Comparing in another type would go wrong at the edges: 4294967295 would turn into -1 as an
    // int, and -5 into a huge number as an unsigned one. 2M*1M is 2^41, above the maximum of 2^40,
    // and needs the 64-bit type to be seen as such.
    const struct {
        std::string refusal;
        std::string expected;
    } cases[] = {
        {Refusal(Declared<unsigned int>(2, 10), "10"), "accepted"},
        {Refusal(Declared<unsigned int>(2, 10), "2"), "accepted"},
        {Refusal(Declared<unsigned int>(2, 10), "11"), "You entered 11, please enter a value between 2 and 10"},
        {Refusal(Declared<unsigned int>(2, 10), "1"), "You entered 1, please enter a value between 2 and 10"},
        // A maximum not above the minimum sets no upper limit; the message still names it.
        {Refusal(Declared<unsigned int>(5, 5), "1000000"), "accepted"},
        {Refusal(Declared<unsigned int>(5, 5), "4"), "You entered 4, please enter a value between 5 and 5"},
        {Refusal(Declared<unsigned int>(0, 0), "4294967295"), "accepted"},
        {Refusal(Declared<unsigned int>(0, 10), "11"), "You entered 11, please enter a value between 0 and 10"},
        {Refusal(Declared<int>(-10, -1), "0-5"), "accepted"},
        {Refusal(Declared<int>(-10, -1), "0-20"), "You entered 0-20, please enter a value between -10 and -1"},
        {Refusal(Declared<unsigned long long>(1, ULLONG_MAX), "18446744073709551615"), "accepted"},
        {Refusal(Declared<unsigned long long>(1, 1ull << 40), "2M*1M"),
         "You entered 2M*1M, please enter a value between 1 and 1099511627776"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.refusal, c.expected);
}

TEST(NumericParameter, EmptyTextTakesTheDefaultWithoutCheckingLimits) {
    // The default of 50 lies outside 2 to 10 on purpose. The 7 set first shows that the empty text
    // replaces the value and doesn't merely leave it.
    NumericParameter<int> parameter = Declared<int>(2, 10, 50);
    parameter.SetValue("7");
    parameter.SetValue("");
    EXPECT_EQ(parameter.GetValue(), 50);
}

TEST(NumericParameter, RefusedTextLeavesTheValue) {
    NumericParameter<int> parameter = Declared<int>(2, 10);
    parameter.SetValue("2*3");
    // One text fails at the limits and the other in evaluation; in both cases the 6 from "2*3"
    // stays.
    EXPECT_THROW(parameter.SetValue("11"), FrontendError);
    EXPECT_THROW(parameter.SetValue("(3"), FrontendError);
    EXPECT_EQ(parameter.GetValue(), 6);
}

TEST(NumericParameter, TextDeclarationEvaluatesAgainstTheLimitsOfThatMoment) {
    // A new parameter has 0 for both limits, so "MAX" is worth 0 when the default is evaluated.
    NumericParameter<unsigned int> parameter;
    parameter.Set("size", "Size", "Bytes", "MAX", "1", "100");
    EXPECT_EQ(parameter.GetDefaultValue(), "MAX");
    EXPECT_EQ(parameter.GetMin(), 1u);
    EXPECT_EQ(parameter.GetMax(), 100u);
    parameter.SetValue("");
    // The default's number was fixed at the declaration, so it is 0 and not the new maximum of
    // 100.
    EXPECT_EQ(parameter.GetValue(), 0u);

    // Default and minimum see the old limits; the maximum sees the new minimum and the old maximum.
    parameter.Set("size", "Size", "Bytes", " MAX / 2 ", "MIN+1", "MIN*10+MAX");
    EXPECT_EQ(parameter.GetDefaultValue(), " MAX / 2 ");
    // The old minimum of 1, plus 1.
    EXPECT_EQ(parameter.GetMin(), 2u);
    // The new minimum of 2 times 10, plus the old maximum of 100.
    EXPECT_EQ(parameter.GetMax(), 120u);
    parameter.SetValue("");
    // Half of the old maximum of 100; evaluated again now, the text would give 60.
    EXPECT_EQ(parameter.GetValue(), 50u);
}

TEST(NumericParameter, TextDeclarationStopsAtAMalformedLimit) {
    NumericParameter<int> parameter;
    EXPECT_THROW(parameter.Set("n", "N", "", "5", "(1", "10"), FrontendError);
    // The name and the default text are stored before the minimum is evaluated. The throw at "(1"
    // leaves them changed and the maximum at 0, so a failed declaration is half applied.
    EXPECT_EQ(parameter.GetName(), "n");
    EXPECT_EQ(parameter.GetDefaultValue(), "5");
    EXPECT_EQ(parameter.GetMax(), 0);
}

TEST(NumericParameter, NumericDeclarationWritesTheDefaultInDecimal) {
    NumericParameter<int> parameter;
    parameter.Set("t", "T", "", -40, -100, 100);
    EXPECT_EQ(parameter.GetDefaultValue(), "-40");
    EXPECT_EQ(NumericParameter<unsigned int>().GetDefaultValue(), "0");
}

TEST(NumericParameter, DeclaresTheDefaultAsWrittenAndTheLimitsInDecimal) {
    NumericParameter<unsigned long long> chunk;
    chunk.Set("chunkSize", "Chunk size", "Bytes per chunk", "4M", "1K", "1G");
    // The value isn't part of the declaration, so 8M must not show up in the element.
    chunk.SetValue("8M");
    const XmlObject element = chunk.ToXml();
    EXPECT_EQ(element.GetTag(), "parameter");
    // The type is written as "int" for unsigned long long too.
    const Attributes expected = {{"name", "chunkSize"}, {"caption", "Chunk size"}, {"description", "Bytes per chunk"},
                                 {"type", "int"},       {"defaultValue", "4M"},    {"min", "1024"},
                                 {"max", "1073741824"}};
    EXPECT_EQ(AttributesOf(element), expected);

    NumericParameter<int> temperature;
    // The minimum is evaluated first, so MIN in the maximum is already -40, which makes it 60.
    temperature.Set("low", "Low", "", "0", "0-40", "MIN+100");
    EXPECT_EQ(temperature.ToXml().GetAttributeValue("min", ""), "-40");
    EXPECT_EQ(temperature.ToXml().GetAttributeValue("max", ""), "60");
}

TEST(NumericParameter, CopiesOnlyFromItsOwnInstance) {
    NumericParameter<int> source = Declared<int>(1, 9, 4);
    source.SetValue("7");
    NumericParameter<int> copy;
    copy.CopyFromPointer(&source);
    EXPECT_EQ(copy.GetValue(), 7);
    EXPECT_EQ(copy.GetMax(), 9);

    NumericParameter<unsigned int> other;
    // The source is a persistent object of another instance, so nothing is taken over and the
    // maximum stays 0.
    other.CopyFromPointer(&source);
    EXPECT_EQ(other.GetMax(), 0u);
    // The class name is the same text for different instances, so it can't be used to tell their
    // types apart.
    EXPECT_STREQ(other.GetRealClassName(), "NumericParameter < T >");

    // CreateCopy hands over a raw pointer that the caller has to delete.
    const std::unique_ptr<Persistent> created(source.CreateCopy());
    EXPECT_EQ(dynamic_cast<NumericParameter<int>&>(*created).GetValue(), 7);
}

template <class T>
void ExpectRoundTrip(T minimum, T maximum, std::uintmax_t bytes) {
    NumericParameter<T> source;
    source.Set("n", "N", "", "MIN+1", "0", "0");
    // MIN is still 0 when this default is evaluated, so its number is 1, and it stays 1 once the
    // minimum becomes -5 or 7.
    source.Set("n", "N", "", "MIN+1", std::to_string(minimum), std::to_string(maximum));
    source.SetValue(std::to_string(maximum));
    const StreamFile file;
    file.Store(source);
    // Three strings, four numbers of T and the default's text, each string behind a 4-byte length.
    EXPECT_EQ(file.Size(), bytes);

    NumericParameter<T> restored;
    file.Load(restored);
    EXPECT_EQ(restored.GetName(), "n");
    EXPECT_EQ(restored.GetCaption(), "N");
    EXPECT_EQ(restored.GetValue(), maximum);
    EXPECT_EQ(restored.GetMin(), minimum);
    EXPECT_EQ(restored.GetMax(), maximum);
    EXPECT_EQ(restored.GetDefaultValue(), "MIN+1");
    restored.SetValue("");
    // Gives 1 only if the default's number was stored. Evaluated again from "MIN+1" after loading,
    // it would be -4 or 8.
    EXPECT_EQ(restored.GetValue(), T{1});
}

TEST(NumericParameter, StoresItsNumbersInTheWidthOfItsType) {
    // "n" and "N" take 4+1 bytes each, the empty description 4, the numbers 4×4 and "MIN+1" 4+5:
    // 39 bytes. With 8-byte numbers it is 55.
    ExpectRoundTrip<int>(-5, INT_MAX, 5 + 5 + 4 + 16 + 9);
    ExpectRoundTrip<unsigned int>(7, UINT_MAX, 5 + 5 + 4 + 16 + 9);
    ExpectRoundTrip<unsigned long long>(7, ULLONG_MAX, 5 + 5 + 4 + 32 + 9);
}

}  // namespace
