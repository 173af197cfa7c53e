#include <utility>

#include "framework/parameter.h"
#include "framework/parameter_error.h"

ClassRegistrar<BooleanParameter> BooleanParameterClassRegistrar;

BooleanParameter::BooleanParameter(std::string name, std::string caption, std::string description, bool defaultValue)
    : Stored(std::move(name), std::move(caption), std::move(description)),
      defaultValue(defaultValue),
      value(defaultValue) {}

void BooleanParameter::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Parameter::ReadAndWrite(stream, dir, 0);
    Transfer(stream, dir, defaultValue, value);
}

// Only the whole texts "0" and "1" count: " 1", "01" and "true" are refused.
void BooleanParameter::SetValue(std::string text) {
    if (text.empty())
        value = defaultValue;
    else if (text == "0")
        value = false;
    else if (text == "1")
        value = true;
    else
        RefuseParameter("You entered " + text + ", please enter either true(1) or false(0).\n");
}

std::string BooleanParameter::GetType() {
    return xmldef::bool_x;
}

void BooleanParameter::Set(std::string newName, std::string newCaption, std::string newDescription, bool newDefault) {
    Parameter::Set(std::move(newName), std::move(newCaption), std::move(newDescription));
    defaultValue = newDefault;
}
