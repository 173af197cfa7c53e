#include "framework/value_expression.h"

#include <limits>
#include <string_view>

#include "framework/parameter_error.h"

namespace {

constexpr char kOperators[] = "+-*/";
constexpr char kWhiteSpace[] = " \t\n\v\f\r";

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

// The longest run of digits of the base after any white space; the characters after it are
// ignored, and a text without such digits is 0. Digits beyond what T holds are refused.
template <class T>
T ReadNumber(std::string_view text, unsigned int base) {
    using Unsigned = std::make_unsigned_t<T>;
    constexpr auto kLargest = static_cast<Unsigned>(std::numeric_limits<T>::max());

    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return 0;
    std::size_t end = first;
    while (end < text.size() && static_cast<unsigned int>(DigitValue(text[end])) < base) ++end;
    const std::string_view digits = text.substr(first, end - first);

    Unsigned number = 0;
    for (const char c : digits) {
        const auto digit = static_cast<Unsigned>(DigitValue(c));
        if (number > (kLargest - digit) / base)
            RefuseParameter("The number " + std::string(base == 16 ? "0x" : "") + std::string(digits) +
                            " is larger than " + std::to_string(kLargest) + ".");
        number = number * base + digit;
    }
    return static_cast<T>(number);
}

}  // namespace

// A sum of terms, each a product of operands: + and - close a term, * and / extend it, and
// operators of equal rank apply from left to right. The separator that ended an operand is the
// operator after it, also when the operand was a group that took further operands.
template <class T>
T ValueExpression<T>::Evaluate(std::string text) {
    std::erase(text, ' ');
    if (text.empty()) return 0;

    StringTokenizer tokenizer(text, kOperators);
    Unsigned sum = 0;
    char sign = '+';
    do {
        auto term = static_cast<Unsigned>(Operand(tokenizer.NextToken(), tokenizer));
        char op = tokenizer.GetLastSeparator();
        while (op == '*' || op == '/') {
            term = Product(term, op, Operand(tokenizer.NextToken(), tokenizer));
            op = tokenizer.GetLastSeparator();
        }
        sum = sign == '+' ? sum + term : sum - term;
        sign = op;
    } while (sign != '\0');
    return static_cast<T>(sum);
}

template <class T>
T ValueExpression<T>::Operand(const std::string& operand, StringTokenizer& tokenizer) {
    if (operand.starts_with('(')) return Group(operand, tokenizer);
    if (operand == "MAX") return mMax;
    if (operand == "MIN") return mMin;
    if (!operand.empty()) {
        for (const Suffix& suffix : kSuffixes) {
            if (operand.back() != suffix.letter) continue;
            const std::string_view digits = std::string_view(operand).substr(0, operand.size() - 1);
            const auto number = static_cast<Unsigned>(ReadNumber<T>(digits, 10));
            return static_cast<T>(number << suffix.shift);
        }
    }
    // Only a lower-case x marks hexadecimal: 0X10 is read as the decimal 0.
    if (operand.starts_with("0x")) return ReadNumber<T>(std::string_view(operand).substr(2), 16);
    return ReadNumber<T>(operand, 10);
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
    const T value = Evaluate(group);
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
