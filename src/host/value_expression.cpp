#include "host/value_expression.h"

#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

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

[[noreturn]] void RefuseExpression(std::string description) {
    throw ValueRefusal(ValueRefusal::Cause::noValue, std::move(description));
}

}  // namespace

ValueRefusal::ValueRefusal(Cause cause, std::string description)
    : FrontendError(kParameterOutOfRange, std::move(description)), mCause(cause) {}

ValueRefusal::~ValueRefusal() = default;

template <class T>
std::string OutsideTheLimits(const std::string& text, T minimum, T maximum) {
    return "You entered " + text + ", please enter a value between " + std::to_string(minimum) + " and " +
           std::to_string(maximum);
}

template <class T>
ValueExpression<T>::ValueExpression(T minimum, T maximum, std::string refusal)
    : mMin(minimum), mMax(maximum), mRefusal(std::move(refusal)) {}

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
    T sum = 0;
    char sign = '+';
    std::string operand = tokenizer.NextToken();
    // A sign before the first operand, as in -40, which is how the default of an int is written.
    if (operand.empty() && (tokenizer.GetLastSeparator() == '-' || tokenizer.GetLastSeparator() == '+')) {
        sign = tokenizer.GetLastSeparator();
        operand = tokenizer.NextToken();
    }
    for (;;) {
        T term = Operand(operand, tokenizer);
        char op = tokenizer.GetLastSeparator();
        while (op == '*' || op == '/') {
            const T factor = Operand(tokenizer.NextToken(), tokenizer);
            term = Combine(term, op, factor);
            op = tokenizer.GetLastSeparator();
        }
        sum = Combine(sum, sign, term);
        if (op == '\0') return sum;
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
    using Unsigned = std::make_unsigned_t<T>;
    const Unsigned largest = static_cast<Unsigned>(std::numeric_limits<T>::max()) >> shift;
    if (digits.empty()) RefuseNumber();
    Unsigned number = 0;
    for (const char c : digits) {
        const auto digit = static_cast<unsigned int>(DigitValue(c));
        if (digit >= base || digit > largest || number > (largest - digit) / base) RefuseNumber();
        number = number * base + digit;
    }
    return static_cast<T>(number << shift);
}

// The group runs until the parentheses that open at the start of its pieces are closed by those at
// their ends; its text, less the closing parenthesis, is an expression of its own.
template <class T>
T ValueExpression<T>::Group(const std::string& operand, StringTokenizer& tokenizer) {
    if (++mNesting > kDeepestNesting)
        RefuseExpression("Parentheses are nested more than " + std::to_string(kDeepestNesting) + " deep.");

    std::string group = operand.substr(1);
    std::string piece = group;
    long depth = 1;
    for (;;) {
        depth += static_cast<long>(CountRun(piece, '(', false)) - static_cast<long>(CountRun(piece, ')', true));
        if (depth <= 0) break;
        if (!tokenizer.HasMoreTokens()) RefuseExpression("Malformed expression, Check your parenthesis.");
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

// Each step must hold in T: a sum that wrapped would be a number that nobody wrote, 1G*5 taken
// for 1G as a chunk size, or 0-1 for the largest address.
template <class T>
T ValueExpression<T>::Combine(T left, char op, T right) const {
    T result{};
    switch (op) {
        case '+':
            if (__builtin_add_overflow(left, right, &result)) RefuseNumber();
            return result;
        case '-':
            if (__builtin_sub_overflow(left, right, &result)) RefuseNumber();
            return result;
        case '*':
            if (__builtin_mul_overflow(left, right, &result)) RefuseNumber();
            return result;
        default:
            break;
    }
    if (right == 0) RefuseExpression("Please don't divide by zero.");
    if constexpr (std::is_signed_v<T>) {
        if (left == std::numeric_limits<T>::min() && right == -1)
            RefuseExpression(std::to_string(left) + " divided by -1 is larger than " +
                             std::to_string(std::numeric_limits<T>::max()) + ".");
    }
    return left / right;
}

template <class T>
void ValueExpression<T>::RefuseNumber() const {
    throw ValueRefusal(ValueRefusal::Cause::notANumber, mRefusal);
}

template <class T>
T ReadParameterValue(const std::string& text, T minimum, T maximum) {
    const std::string refusal = OutsideTheLimits(text, minimum, maximum);
    const T value = ValueExpression<T>(minimum, maximum, refusal).Evaluate(text);
    if (value < minimum || (maximum > minimum && value > maximum))
        throw ValueRefusal(ValueRefusal::Cause::outsideLimits, refusal);
    if (value == 0 && text != "0") throw ValueRefusal(ValueRefusal::Cause::zeroNotWrittenZero, refusal);
    return value;
}

template class ValueExpression<int>;
template class ValueExpression<unsigned int>;
template class ValueExpression<unsigned long long>;
template std::string OutsideTheLimits(const std::string&, int, int);
template std::string OutsideTheLimits(const std::string&, unsigned int, unsigned int);
template std::string OutsideTheLimits(const std::string&, unsigned long long, unsigned long long);
template int ReadParameterValue(const std::string&, int, int);
template unsigned int ReadParameterValue(const std::string&, unsigned int, unsigned int);
template unsigned long long ReadParameterValue(const std::string&, unsigned long long, unsigned long long);
