#include "framework/value_expression.h"

#include <limits>
#include <string_view>

#include "framework/parameter_error.h"

namespace {

constexpr char kOperators[] = "+-*/";

// Far beyond any real expression, and shallow enough that a hostile text cannot exhaust the stack.
constexpr int kDeepestNesting = 64;

struct Suffix {
    char letter;
    int shift;
};
constexpr Suffix kSuffixes[] = {{'K', 10}, {'M', 20}, {'G', 30}};

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::numeric_limits<int>::max();
}

std::size_t CountRun(std::string_view text, char c, bool fromEnd) {
    const std::size_t other = fromEnd ? text.find_last_not_of(c) : text.find_first_not_of(c);
    if (other == std::string_view::npos) return text.size();
    return fromEnd ? text.size() - 1 - other : other;
}

}  // namespace

template <class T>
T ValueExpression<T>::Evaluate(std::string text) {
    std::erase(text, ' ');
    if (text.empty()) return 0;
    return Sum(text);
}

// A sum of terms, each a product of operands: + and - close a term, * and / extend it, and
// operators of equal rank apply from left to right. The separator that ended an operand is the
// operator after it, also when the operand was a group that took further operands.
template <class T>
T ValueExpression<T>::Sum(const std::string& text) {
    StringTokenizer tokenizer(text, kOperators);
    Unsigned sum = 0;
    char sign = '+';
    std::string operand = tokenizer.NextToken();
    // A sign before the first operand, as in -40, which is how the default of an int is written.
    if (operand.empty() && (tokenizer.GetLastSeparator() == '-' || tokenizer.GetLastSeparator() == '+')) {
        sign = tokenizer.GetLastSeparator();
        operand = tokenizer.NextToken();
    }
    for (;;) {
        auto term = static_cast<Unsigned>(Operand(operand, tokenizer));
        char op = tokenizer.GetLastSeparator();
        while (op == '*' || op == '/') {
            term = Product(term, op, Operand(tokenizer.NextToken(), tokenizer));
            op = tokenizer.GetLastSeparator();
        }
        sum = sign == '+' ? sum + term : sum - term;
        if (op == '\0') return static_cast<T>(sum);
        sign = op;
        operand = tokenizer.NextToken();
    }
}

// An operand is all number or it is refused: 4g, 1.5G, 256MB or 12abc would otherwise be read as
// the number that they begin with, and a test would run over a few bytes of what was asked.
template <class T>
T ValueExpression<T>::Operand(const std::string& operand, StringTokenizer& tokenizer) {
    if (operand.starts_with('(')) return Group(operand, tokenizer);
    if (operand == "MAX") return mMax;
    if (operand == "MIN") return mMin;
    // Only a lower-case x marks hexadecimal, and it takes no size suffix.
    if (operand.starts_with("0x")) return Number(std::string_view(operand).substr(2), 16, 0);
    for (const Suffix& suffix : kSuffixes)
        if (operand.ends_with(suffix.letter))
            return Number(std::string_view(operand).substr(0, operand.size() - 1), 10, suffix.shift);
    return Number(operand, 10, 0);
}

// At least one digit of the base and nothing else; the number, shifted by its suffix, must fit T.
template <class T>
T ValueExpression<T>::Number(std::string_view digits, unsigned int base, int shift) const {
    const Unsigned largest = static_cast<Unsigned>(std::numeric_limits<T>::max()) >> shift;
    if (digits.empty()) RefuseParameter(mRefusal);
    Unsigned number = 0;
    for (const char c : digits) {
        const auto digit = static_cast<unsigned int>(DigitValue(c));
        if (digit >= base || digit > largest || number > (largest - digit) / base) RefuseParameter(mRefusal);
        number = number * base + digit;
    }
    return static_cast<T>(number << shift);
}

// The group runs until the parentheses that open at the start of its pieces are closed by those at
// their ends; its text, less the closing parenthesis, is an expression of its own.
template <class T>
T ValueExpression<T>::Group(const std::string& operand, StringTokenizer& tokenizer) {
    if (++mNesting > kDeepestNesting)
        RefuseParameter("Parentheses are nested more than " + std::to_string(kDeepestNesting) + " deep.");

    std::string group = operand.substr(1);
    std::string piece = group;
    long depth = 1;
    for (;;) {
        depth += static_cast<long>(CountRun(piece, '(', false)) - static_cast<long>(CountRun(piece, ')', true));
        if (depth <= 0) break;
        if (!tokenizer.HasMoreTokens()) RefuseParameter("Malformed expression, Check your parenthesis.");
        group += tokenizer.GetLastSeparator();
        piece = tokenizer.NextToken();
        group += piece;
    }
    group.pop_back();
    // A refusal ends the whole evaluation, so the count needs no restoring on that way out.
    const T value = Sum(group);
    --mNesting;
    return value;
}

template <class T>
auto ValueExpression<T>::Product(Unsigned term, char op, T operand) const -> Unsigned {
    if (op == '*') return term * static_cast<Unsigned>(operand);
    if (operand == 0) RefuseParameter("Please don't divide by zero.");
    if constexpr (std::is_signed_v<T>) {
        const auto dividend = static_cast<T>(term);
        if (dividend == std::numeric_limits<T>::min() && operand == -1)
            RefuseParameter(std::to_string(dividend) + " divided by -1 is larger than " +
                            std::to_string(std::numeric_limits<T>::max()) + ".");
        return static_cast<Unsigned>(dividend / operand);
    } else {
        return term / operand;
    }
}

template class ValueExpression<int>;
template class ValueExpression<unsigned int>;
template class ValueExpression<unsigned long long>;
