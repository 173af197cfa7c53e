// Building and reading an element: attributes, children and property children.
#include "host/xml.h"

#include <algorithm>
#include <utility>

#include "host/xml/xml_parse.h"

namespace {

template <class Attributes>
auto FindAttribute(Attributes& attributes, const std::string& name) {
    return std::find_if(attributes.begin(), attributes.end(),
                        [&](const XmlAttribute& attribute) { return attribute.name == name; });
}

}  // namespace

XmlObject::XmlObject() = default;

XmlObject::XmlObject(const std::string& text) : XmlObject(host::ParseXml(text, "")) {}

XmlObject::XmlObject(const char* text) : XmlObject(host::ParseXml(text ? text : "", "")) {}

XmlObject::XmlObject(std::string tag, std::vector<XmlAttribute> attributes)
    : mTag(std::move(tag)), mAttributes(std::move(attributes)) {}

XmlAttribute& XmlObject::SetAttribute(const std::string& name, const char* value) {
    const char* text = value ? value : "";
    const auto found = FindAttribute(mAttributes, name);
    if (found == mAttributes.end()) return mAttributes.emplace_back(XmlAttribute{name, text});
    found->value = text;
    return *found;
}

bool XmlObject::HasAttribute(const std::string& name) const {
    return FindAttribute(mAttributes, name) != mAttributes.end();
}

std::string XmlObject::GetAttributeValue(const std::string& name, const std::string& defaultValue) const {
    const auto found = FindAttribute(mAttributes, name);
    return found == mAttributes.end() ? defaultValue : found->value;
}

XmlObject& XmlObject::AddObject(const XmlObject& element) {
    // push_back copes with an argument that lives in this very vector.
    mChildren.push_back(element);
    return mChildren.back();
}

XmlObject& XmlObject::AddObject(XmlObject&& element) {
    mChildren.push_back(std::move(element));
    return mChildren.back();
}

void XmlObject::AddProperty(const std::string& name, const std::string& caption, const std::string& value,
                            unsigned int flags) {
    XmlObject& property = mChildren.emplace_back();
    property.mTag = xmldef::property;
    property.SetAttribute(xmldef::name, name);
    property.SetAttribute(xmldef::caption, caption);
    property.SetAttribute(xmldef::value, value);
    if (flags & xafTechnical) property.SetAttribute(xmldef::techDetail, "1");
}

std::string XmlObject::GetProperty(const std::string& name) const {
    for (const XmlObject& child : mChildren) {
        if (child.mTag != xmldef::property) continue;
        const auto named = FindAttribute(child.mAttributes, xmldef::name);
        if (named != child.mAttributes.end() && named->value == name) return child.GetAttributeValue(xmldef::value, "");
    }
    return "";
}

void XmlObject::Clear() {
    *this = XmlObject();
}
