// The evaluator of numeric parameters' value expressions, in the parameter's own type T.
#pragma once

#include <string>
#include <type_traits>

#include "host/parse.h"

/// One evaluation, with MIN and MAX standing for the parameter's limits. + - * and the suffixes
/// wrap modulo 2^width of T; what no value of T can stand for is refused with a FrontendError.
template <class T>
class ValueExpression {
public:
    ValueExpression(T minimum, T maximum) : mMin(minimum), mMax(maximum) {}

    T Evaluate(std::string text);
    /// One operand; a group that it opens takes the rest of its operands from the tokenizer.
    T Operand(const std::string& operand, StringTokenizer& tokenizer);

private:
    // Signed arithmetic is done in the unsigned type, where wrapping is defined.
    using Unsigned = std::make_unsigned_t<T>;

    T Group(const std::string& operand, StringTokenizer& tokenizer);
    Unsigned Product(Unsigned term, char op, T operand) const;

    T mMin;
    T mMax;
    int mNesting = 0;
};

extern template class ValueExpression<int>;
extern template class ValueExpression<unsigned int>;
extern template class ValueExpression<unsigned long long>;
