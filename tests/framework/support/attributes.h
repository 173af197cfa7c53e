// An element's attributes as the cases compare them: name and value pairs, in their order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/xml.h"

using Attributes = std::vector<std::pair<std::string, std::string>>;

inline Attributes AttributesOf(const XmlObject& element) {
    Attributes attributes;
    for (const XmlAttribute& attribute : element.Attributes()) attributes.emplace_back(attribute.name, attribute.value);
    return attributes;
}
