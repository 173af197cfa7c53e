// The evaluator of numeric parameters' value expressions, in the parameter's own type T.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "host/parse.h"

/// One evaluation, with MIN and MAX standing for the parameter's limits. + - * wrap modulo
/// 2^width of T. Every operand is a whole number (decimal digits with at most one K, M or G
/// after them, or 0x and hexadecimal digits), MIN, MAX or a group in parentheses: a number
/// written in any other way, or larger than T holds, is refused with the caller's description,
/// so that no text is taken for the number that merely begins it.
template <class T>
class ValueExpression {
public:
    ValueExpression(T minimum, T maximum, std::string refusal)
        : mMin(minimum), mMax(maximum), mRefusal(std::move(refusal)) {}

    T Evaluate(std::string text);
    /// One operand; a group that it opens takes the rest of its operands from the tokenizer.
    T Operand(const std::string& operand, StringTokenizer& tokenizer);

private:
    // Signed arithmetic is done in the unsigned type, where wrapping is defined.
    using Unsigned = std::make_unsigned_t<T>;

    T Sum(const std::string& text);
    T Group(const std::string& operand, StringTokenizer& tokenizer);
    T Number(std::string_view digits, unsigned int base, int shift) const;
    Unsigned Product(Unsigned term, char op, T operand) const;

    T mMin;
    T mMax;
    std::string mRefusal;
    int mNesting = 0;
};

extern template class ValueExpression<int>;
extern template class ValueExpression<unsigned int>;
extern template class ValueExpression<unsigned long long>;
