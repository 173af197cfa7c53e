// The text form of an element. Whatever an element holds, its text parses again: bytes that XML
// cannot carry become '?', and the white space that a parser would fold is written as character
// references.
#include "host/xml.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr char kReplacement = '?';

/// The lead bytes of UTF-8 sequences and the smallest code point each may encode; anything below
/// that bound is an overlong form.
struct Utf8Lead {
    uint8_t mask, pattern;
    std::size_t length;
    char32_t minimum;
};
constexpr Utf8Lead kUtf8Leads[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};

/// The characters of XML 1.0 beyond ASCII: no surrogates, no U+FFFE or U+FFFF.
bool IsXmlCharacter(char32_t code) {
    return (code < 0xD800 || code > 0xDFFF) && code != 0xFFFE && code != 0xFFFF && code <= 0x10FFFF;
}

/// The length of the well-formed UTF-8 sequence at the front of the text, a character that XML
/// allows beyond ASCII; 0 when there is none.
std::size_t MultibyteLength(std::string_view text) {
    const auto byte = [&](std::size_t index) { return static_cast<uint8_t>(text[index]); };
    for (const Utf8Lead& lead : kUtf8Leads) {
        if ((byte(0) & lead.mask) != lead.pattern) continue;
        if (text.size() < lead.length) return 0;
        char32_t code = byte(0) & ~lead.mask & 0xFF;
        for (std::size_t index = 1; index < lead.length; ++index) {
            if ((byte(index) & 0xC0) != 0x80) return 0;
            code = code << 6 | (byte(index) & 0x3F);
        }
        return code >= lead.minimum && IsXmlCharacter(code) ? lead.length : 0;
    }
    return 0;
}

enum class Context { content, attribute };

/// The reference that stands for an ASCII character, or null when it stands for itself. In an
/// attribute a parser turns line feeds, returns and tabs into blanks; in content it turns a
/// return into a line feed.
const char* Reference(char character, Context context) {
    switch (character) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '\r':
            return "&#13;";
        case '"':
            return context == Context::attribute ? "&quot;" : nullptr;
        case '\n':
            return context == Context::attribute ? "&#10;" : nullptr;
        case '\t':
            return context == Context::attribute ? "&#9;" : nullptr;
        default:
            return nullptr;
    }
}

void AppendEscaped(std::string& out, std::string_view text, Context context) {
    for (std::size_t at = 0; at < text.size();) {
        const char character = text[at];
        if (static_cast<uint8_t>(character) >= 0x80) {
            const std::size_t length = MultibyteLength(text.substr(at));
            if (length == 0) {
                out += kReplacement;
                ++at;
            } else {
                out.append(text, at, length);
                at += length;
            }
            continue;
        }
        if (const char* reference = Reference(character, context)) {
            out += reference;
        } else if (static_cast<uint8_t>(character) < 0x20 && character != '\t' && character != '\n') {
            out += kReplacement;  // control characters have no place in XML 1.0, not even as references
        } else {
            out += character;
        }
        ++at;
    }
}

void AppendElement(std::string& out, const XmlObject& element) {
    const std::string& tag = element.GetTag();
    if (!tag.empty()) {
        out += '<';
        out += tag;
        for (const XmlAttribute& attribute : element.Attributes()) {
            out += ' ';
            out += attribute.name;
            out += "=\"";
            AppendEscaped(out, attribute.value, Context::attribute);
            out += '"';
        }
        if (element.GetContent().empty() && element.Children().empty()) {
            out += "/>";
            return;
        }
        out += '>';
        AppendEscaped(out, element.GetContent(), Context::content);
    }
    for (const XmlObject& child : element.Children()) AppendElement(out, child);
    if (!tag.empty()) {
        out += "</";
        out += tag;
        out += '>';
    }
}

}  // namespace

std::string XmlObject::GetXmlString() const {
    std::string out;
    AppendElement(out, *this);
    return out;
}
