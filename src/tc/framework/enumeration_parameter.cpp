#include <algorithm>
#include <utility>

#include "framework/parameter.h"
#include "framework/parameter_error.h"

ClassRegistrar<EnumOption> EnumOptionClassRegistrar;
ClassRegistrar<EnumerationParameter> EnumerationParameterClassRegistrar;

EnumOption::EnumOption(std::string name, std::string caption, std::string description)
    : name(std::move(name)), caption(std::move(caption)), description(std::move(description)) {}

void EnumOption::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Transfer(stream, dir, name, caption, description);
}

EnumerationParameter::EnumerationParameter(std::string name, std::string caption, std::string description,
                                           std::string defaultValue)
    : Stored(std::move(name), std::move(caption), std::move(description)),
      value(defaultValue),
      defaultValue(std::move(defaultValue)) {}

// The default is stored before the value, though it lies after it.
void EnumerationParameter::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Parameter::ReadAndWrite(stream, dir, 0);
    Transfer(stream, dir, defaultValue, value, options);
}

XmlObject EnumerationParameter::ToXml() {
    XmlObject element = Parameter::ToXml();
    for (const EnumOption& option : options) {
        XmlObject item;
        item.SetTag(xmldef::textItem);
        item.SetAttribute(xmldef::name, option.name);
        item.SetAttribute(xmldef::caption, option.caption);
        item.SetAttribute(xmldef::description, option.description);
        element.AddObject(item);
    }
    return element;
}

// The empty text takes the default, which need not name an option; any other text must be an
// option's name exactly, case included.
void EnumerationParameter::SetValue(std::string text) {
    if (text.empty()) {
        value = defaultValue;
        return;
    }
    const bool listed =
        std::any_of(options.begin(), options.end(), [&](const EnumOption& option) { return option.name == text; });
    if (!listed) RefuseParameter("You entered '" + text + "', please enter a value from the list instead.\n");
    value = std::move(text);
}

std::string EnumerationParameter::GetType() {
    return xmldef::enum_x;
}

void EnumerationParameter::Set(std::string newName, std::string newCaption, std::string newDescription,
                               std::string newDefault) {
    Parameter::Set(std::move(newName), std::move(newCaption), std::move(newDescription));
    defaultValue = std::move(newDefault);
}

// A test declares its parameters again before every run, so an option may come twice; both are listed.
void EnumerationParameter::AddOption(std::string optionName, std::string optionCaption, std::string optionDescription) {
    options.emplace_back(std::move(optionName), std::move(optionCaption), std::move(optionDescription));
}
