#include "framework/numeric_parameter.h"

#include <utility>

#include "framework/parameter_error.h"
#include "framework/value_expression.h"

template <class T>
void NumericParameter<T>::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Parameter::ReadAndWrite(stream, dir, 0);
    Transfer(stream, dir, value, defaultValue, min, max, defaultValueString);
}

// The default is shown as it was declared, "4M" say; the limits as decimal numbers.
template <class T>
XmlObject NumericParameter<T>::ToXml() {
    XmlObject element = Parameter::ToXml();
    element.SetAttribute(xmldef::min, min, 10);
    element.SetAttribute(xmldef::max, max, 10);
    return element;
}

// A result of 0 counts only when the operator wrote "0" itself, so that a text that is no number
// at all is not taken for 0. A maximum not above the minimum sets no upper limit.
template <class T>
void NumericParameter<T>::SetValue(std::string text) {
    if (text.empty()) {
        value = defaultValue;
        return;
    }
    const T candidate = CalculateFromString(text);
    if ((candidate == 0 && text != "0") || candidate < min || (max > min && candidate > max))
        RefuseParameter(OutOfRange(text));
    value = candidate;
}

// Also the refusal of a text whose numbers are not written whole, or are too large for T.
template <class T>
std::string NumericParameter<T>::OutOfRange(const std::string& text) const {
    return "You entered " + text + ", please enter a value between " + std::to_string(min) + " and " +
           std::to_string(max);
}

template <class T>
std::string NumericParameter<T>::GetType() {
    return xmldef::int_x;
}

template <class T>
void NumericParameter<T>::Set(std::string newName, std::string newCaption, std::string newDescription, T newDefault,
                              T minimum, T maximum) {
    Parameter::Set(std::move(newName), std::move(newCaption), std::move(newDescription));
    defaultValue = newDefault;
    MakeDefaultValueString();
    min = minimum;
    max = maximum;
}

// Each text is evaluated against the limits as they stand at that moment: MIN and MAX in the
// default and the minimum are the old limits, and MIN in the maximum is already the new minimum.
template <class T>
void NumericParameter<T>::Set(std::string newName, std::string newCaption, std::string newDescription,
                              std::string newDefault, std::string minimum, std::string maximum) {
    Parameter::Set(std::move(newName), std::move(newCaption), std::move(newDescription));
    defaultValue = CalculateFromString(newDefault);
    defaultValueString = std::move(newDefault);
    min = CalculateFromString(std::move(minimum));
    max = CalculateFromString(std::move(maximum));
}

template <class T>
void NumericParameter<T>::MakeDefaultValueString() {
    defaultValueString = std::to_string(defaultValue);
}

template <class T>
T NumericParameter<T>::CalculateFromString(std::string text) {
    std::string refusal = OutOfRange(text);
    return ValueExpression<T>(min, max, std::move(refusal)).Evaluate(std::move(text));
}

template <class T>
T NumericParameter<T>::ReplaceMaxMin(std::string operand, StringTokenizer& tokenizer) {
    return ValueExpression<T>(min, max, OutOfRange(operand)).Operand(operand, tokenizer);
}

template class NumericParameter<int>;
template class NumericParameter<unsigned int>;
template class NumericParameter<unsigned long long>;
