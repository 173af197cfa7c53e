// The host's XML element: a tag, attributes in the order first set, text content and children.
//
// Queries take a path of tags separated by '/', each step optionally followed by a predicate
// in brackets, and may end in "/@attribute". A predicate is one or more terms separated by
// blanks, all of which must hold:
//   @name='text'    the element's attribute equals text
//   $name='text'    the element has a property child with that name and that value
//   @#name='text'   and $#name='text' compare the text without regard to case
// A text is quoted with ' or " and holds no quote of its own kind. A path step matches elements
// anywhere below the element queried, and each later step the children of the one before; a
// closing "/@attribute" keeps the elements that have it. A query that does not parse matches
// nothing.
#pragma once

#include <cstddef>
#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/names.h"

/// Flags of a property element.
enum XmlAttributeFlags : unsigned int { xafNone = 0, xafTechnical = 1 };

struct XmlAttribute {
    std::string name;
    std::string value;
};

class XmlObject {
public:
    XmlObject();
    /// Parses text. The empty text gives an element without a tag, and several elements in a row
    /// one that holds them; malformed XML, a DOCTYPE and absurd nesting raise a KelError that says
    /// where.
    explicit XmlObject(const std::string& text);
    explicit XmlObject(const char* text);
    /// An element of the tag with the attributes in their order, which are taken without a search
    /// for a name given twice: they come from a reader that has refused that already, as the
    /// parser does.
    XmlObject(std::string tag, std::vector<XmlAttribute> attributes);

    const std::string& GetTag() const { return mTag; }
    void SetTag(const std::string& tag) { mTag = tag; }
    std::string& GetContent() { return mContent; }
    const std::string& GetContent() const { return mContent; }
    void SetContent(const std::string& text) { mContent = text; }

    std::vector<XmlObject>::iterator BeginObjects() { return mChildren.begin(); }
    std::vector<XmlObject>::iterator EndObjects() { return mChildren.end(); }
    std::vector<XmlObject>::const_iterator BeginObjects() const { return mChildren.begin(); }
    std::vector<XmlObject>::const_iterator EndObjects() const { return mChildren.end(); }
    const std::vector<XmlObject>& Children() const { return mChildren; }

    /// Sets an attribute; an existing one keeps its place and takes the new value.
    XmlAttribute& SetAttribute(const std::string& name, const char* value);
    XmlAttribute& SetAttribute(const std::string& name, const std::string& value) {
        return SetAttribute(name, value.c_str());
    }
    XmlAttribute& AddAttribute(const std::string& name, const std::string& value) {
        return SetAttribute(name, value.c_str());
    }
    /// Sets an attribute to a number written in the given base.
    template <class T>
    XmlAttribute& SetAttribute(const std::string& name, const T& value, int base);
    /// Sets an attribute to the text of a character array, which ends at its first zero byte or
    /// at the end of the array, whichever comes first.
    template <std::size_t N>
    XmlAttribute& SetAttribute(const std::string& name, const char (&value)[N], int) {
        const std::string_view text(value, N);
        return SetAttribute(name, std::string(text.substr(0, text.find('\0'))));
    }

    bool HasAttribute(const std::string& name) const;
    std::string GetAttributeValue(const std::string& name, const std::string& defaultValue) const;
    const std::vector<XmlAttribute>& Attributes() const { return mAttributes; }

    /// The text that a query ending in "/@attribute" selects, or the content of the element that
    /// it selects; the default when it selects nothing.
    std::string GetXpathValue(const std::string& xpath, const std::string& defaultValue) const;

    /// The first element that the path selects and that the extra predicate also matches.
    XmlObject* FindFirstMatch(const std::string& path, const std::string& predicate);
    const XmlObject* FindFirstMatch(const std::string& path, const std::string& predicate) const;
    /// Every element with that tag below this one, in document order.
    std::vector<XmlObject*> FindObjects(const std::string& tag);
    std::vector<const XmlObject*> FindObjects(const std::string& tag) const;
    /// Every element that the path selects and the predicate matches, in document order.
    std::vector<XmlObject*> FindMatchingObjects(const std::string& path, const std::string& predicate);

    /// Appends a copy of the element as the last child and returns the copy.
    XmlObject& AddObject(const XmlObject& element);
    /// Appends the element itself as the last child and returns it.
    XmlObject& AddObject(XmlObject&& element);
    /// Appends <property name caption value [techDetail="1"]/>.
    void AddProperty(const std::string& name, const std::string& caption, const std::string& value, unsigned int flags);
    /// The value of the first property child with that name; empty when there is none.
    std::string GetProperty(const std::string& name) const;

    /// Replaces this element with the document in the file. An encoded file holds the XML text
    /// XOR-ed byte by byte with 0x5A behind the eight bytes "QXMLENC1". A file that cannot be
    /// read, decoded or parsed raises a KelError that names it.
    void LoadFromFile(const std::string& path, bool encoded, bool, int);
    /// Writes a file that LoadFromFile reads back with encoded set.
    static void SaveEncodedFile(const std::string& path, const std::string& text);

    void Clear();

    /// The text form. An element without a tag is written as its children.
    std::string GetXmlString() const;

private:
    std::string mTag;
    std::string mContent;
    std::vector<XmlAttribute> mAttributes;
    std::vector<XmlObject> mChildren;
};

template <class T>
XmlAttribute& XmlObject::SetAttribute(const std::string& name, const T& value, int base) {
    std::ostringstream text;
    text << std::setbase(base) << value;
    return SetAttribute(name, text.str().c_str());
}
