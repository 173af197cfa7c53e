// Reading XML text into an element tree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/xml.h"

namespace host {

/// Command, SMBIOS and configuration documents are a few levels deep; the bound keeps copying,
/// writing and destroying a parsed tree clear of the stack's limit.
inline constexpr std::size_t kMaxXmlDepth = 256;

/// The document in the text. Text of nothing but white space gives an element without a tag, and
/// so do several top-level elements in a row, which become its children: that is the text such an
/// element writes. Malformed XML, a DOCTYPE and elements nested deeper than kMaxXmlDepth raise a
/// KelError that names the source (when it is not empty), the line and the column.
XmlObject ParseXml(std::string_view text, const std::string& source);

}  // namespace host
