// Whole-number parameters with limits, whose texts may be value expressions: + - * / with the
// usual precedence, parentheses, MAX and MIN for the limits, the suffixes K, M and G, and
// hexadecimal after 0x. A number that T cannot hold is refused, as is one not written whole, and
// so is a sum, difference or product that leaves T.
#pragma once

#include <string>

#include "framework/parameter.h"
#include "host/parse.h"

template <class T>
class NumericParameter : public Stored<NumericParameter<T>, Parameter> {
public:
    NumericParameter() = default;

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "NumericParameter < T >"; }
    XmlObject ToXml() override;
    void SetValue(std::string text) override;
    std::string GetDefaultValue() override { return defaultValueString; }
    std::string GetType() override;

    using Parameter::Set;
    void Set(std::string name, std::string caption, std::string description, T defaultValue, T minimum, T maximum);
    /// The text form: each of default, minimum and maximum is a value expression.
    void Set(std::string name, std::string caption, std::string description, std::string defaultValue,
             std::string minimum, std::string maximum);

    T GetValue() const { return value; }
    T GetMin() const { return min; }
    T GetMax() const { return max; }
    void MakeDefaultValueString();
    /// The value of an expression; a FrontendError for a malformed one, and the range error for
    /// one whose numbers are not written whole or whose arithmetic does not fit T.
    T CalculateFromString(std::string text);
    /// The value of one operand; a parenthesised group takes its further operands from the tokenizer.
    T ReplaceMaxMin(std::string operand, StringTokenizer& tokenizer);

private:
    T value{};
    T defaultValue{};
    T min{};
    T max{};
    std::string defaultValueString = "0";
};

extern template class NumericParameter<int>;
extern template class NumericParameter<unsigned int>;
extern template class NumericParameter<unsigned long long>;
