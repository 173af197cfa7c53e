#include "framework/numeric_parameter.h"

#include <utility>

#include "host/value_expression.h"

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

// An empty text selects the default, whatever the limits.
template <class T>
void NumericParameter<T>::SetValue(std::string text) {
    value = text.empty() ? defaultValue : ReadParameterValue(text, min, max);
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
    std::string refusal = OutsideTheLimits(text, min, max);
    return ValueExpression<T>(min, max, std::move(refusal)).Evaluate(std::move(text));
}

template <class T>
T NumericParameter<T>::ReplaceMaxMin(std::string operand, StringTokenizer& tokenizer) {
    return ValueExpression<T>(min, max, OutsideTheLimits(operand, min, max)).Operand(operand, tokenizer);
}

template class NumericParameter<int>;
template class NumericParameter<unsigned int>;
template class NumericParameter<unsigned long long>;
