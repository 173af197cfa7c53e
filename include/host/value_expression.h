// Whole numbers as operators write them for a test's parameters: + - * / with the usual
// precedence, parentheses, MIN and MAX for the parameter's limits, the suffixes K, M and G, and
// hexadecimal after 0x. One reader serves the component, which takes the values, and any host
// that checks a value before it sends it, so that the two cannot disagree.
#pragma once

#include <string>
#include <string_view>

#include "host/errors.h"
#include "host/parse.h"

/// The title of every refusal of a parameter's text, whatever kind of parameter refuses it.
inline constexpr char kParameterOutOfRange[] = "Parameter outside acceptable range";

/// A text that is no value of its parameter: the range error, with the cause beside it for a host
/// that words the refusal itself.
class ValueRefusal : public FrontendError {
public:
    enum class Cause {
        /// The expression has no value: a divisor of 0, a group left open or nested too deep, a
        /// quotient beyond the type. The description says which.
        noValue,
        /// A number not written whole, or one beyond the type, also as a sum, difference or product.
        notANumber,
        /// The value is 0 but the text is not "0": a text that is no number must not pass for one.
        zeroNotWrittenZero,
        /// Below the minimum, or above a maximum that bounds the value.
        outsideLimits,
    };

    ValueRefusal(Cause cause, std::string description);
    ~ValueRefusal() override;

    Cause GetCause() const { return mCause; }

private:
    Cause mCause;
};

/// "You entered TEXT, please enter a value between MIN and MAX": the description of a value
/// outside the limits, and of a text that is no number.
template <class T>
std::string OutsideTheLimits(const std::string& text, T minimum, T maximum);

/// One evaluation in T, with MIN and MAX standing for the parameter's limits. Every operand is a
/// whole number (decimal digits with at most one K, M or G after them, or 0x and hexadecimal
/// digits), MIN, MAX or a group in parentheses. A number written in any other way, or one that T
/// cannot hold, also where a sum, difference or product leaves T, is refused as notANumber with
/// the caller's description, so that no text is taken for the number that it begins with or for
/// the remainder of a wrapped one.
template <class T>
class ValueExpression {
public:
    ValueExpression(T minimum, T maximum, std::string refusal);

    T Evaluate(std::string text);
    /// One operand; a group that it opens takes the rest of its operands from the tokenizer.
    T Operand(const std::string& operand, StringTokenizer& tokenizer);

private:
    T Sum(const std::string& text);
    T Group(const std::string& operand, StringTokenizer& tokenizer);
    T Number(std::string_view digits, unsigned int base, int shift) const;
    T Combine(T left, char op, T right) const;
    [[noreturn]] void RefuseNumber() const;

    T mMin;
    T mMax;
    std::string mRefusal;
    int mNesting = 0;
};

/// The value that a parameter with these limits takes from a text that is not empty: that of
/// the expression, refused when it comes to 0 but the text is not "0", lies below the minimum,
/// or lies above a maximum that is above the minimum (a maximum not above the minimum sets no
/// upper limit).
template <class T>
T ReadParameterValue(const std::string& text, T minimum, T maximum);

extern template class ValueExpression<int>;
extern template class ValueExpression<unsigned int>;
extern template class ValueExpression<unsigned long long>;
extern template std::string OutsideTheLimits(const std::string&, int, int);
extern template std::string OutsideTheLimits(const std::string&, unsigned int, unsigned int);
extern template std::string OutsideTheLimits(const std::string&, unsigned long long, unsigned long long);
extern template int ReadParameterValue(const std::string&, int, int);
extern template unsigned int ReadParameterValue(const std::string&, unsigned int, unsigned int);
extern template unsigned long long ReadParameterValue(const std::string&, unsigned long long, unsigned long long);
