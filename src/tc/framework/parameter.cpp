#include "framework/parameter.h"

#include <utility>

Parameter::Parameter(std::string name, std::string caption, std::string description)
    : name(std::move(name)), caption(std::move(caption)), description(std::move(description)) {}

void Parameter::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Transfer(stream, dir, name, caption, description);
}

XmlObject Parameter::ToXml() {
    XmlObject element;
    element.SetTag(xmldef::parameter);
    element.SetAttribute(xmldef::name, name);
    element.SetAttribute(xmldef::caption, caption);
    element.SetAttribute(xmldef::description, description);
    element.SetAttribute(xmldef::type, GetType());
    element.SetAttribute(xmldef::defaultValue, GetDefaultValue());
    return element;
}

void Parameter::Set(std::string newName, std::string newCaption, std::string newDescription) {
    name = std::move(newName);
    caption = std::move(newCaption);
    description = std::move(newDescription);
}
