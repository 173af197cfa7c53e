// Reading a machine description: its elements, their attributes and the faults in them. Every
// fault raises a KelError that names the file and the element, such as
//   server.xml: machine/pci[2]/register: attribute "width": "3" is not one of 1, 2, 4
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/machine/file_version.h"
#include "host/xml.h"

namespace host {

/// A description file, parsed.
class Description {
public:
    /// Reads and parses the file; raises when it cannot be read or is not XML. With filesRead given,
    /// the file and every file that it names are added to it, as they are before they are read.
    explicit Description(std::string file, FileVersions* filesRead = nullptr);

    const std::string& File() const { return mFile; }
    /// A path that the file gives, to be read: relative to the file's directory, or absolute.
    std::string Resolve(const std::string& path) const;
    const XmlObject& Root() const { return mRoot; }

private:
    std::string mFile;
    FileVersions* mFilesRead;
    XmlObject mRoot;
};

/// One element of a description and its place in it, for the messages.
class DescriptionElement {
public:
    DescriptionElement(const Description& description, const XmlObject& element, std::string place);

    const XmlObject& Xml() const { return *mElement; }
    const std::string& Tag() const { return mElement->GetTag(); }
    const Description& Source() const { return *mDescription; }

    /// Raises unless every attribute is one of names.
    void AllowAttributes(std::initializer_list<std::string_view> names) const;
    /// Raises when the element has child elements.
    void AllowNoChildren() const;
    /// The child elements, each with its place.
    std::vector<DescriptionElement> Children() const;

    bool Has(const char* name) const { return mElement->HasAttribute(name); }
    /// True when the element gives every attribute of the group; raises when it gives some only.
    bool HasGroup(std::initializer_list<const char*> names) const;
    /// The attribute's text; raises when it is missing.
    std::string Text(const char* name) const;
    /// A number, decimal or hexadecimal after 0x, of at most max; raises when it is missing,
    /// is not such a number or is larger.
    uint64_t Number(const char* name, uint64_t max) const;
    uint64_t Number(const char* name, uint64_t max, uint64_t absent) const;
    /// "0" or "1".
    bool Flag(const char* name, bool absent) const;
    /// Bytes in hexadecimal, two digits at most each, separated by white space ("00 10 FE FF");
    /// raises when there are more than max of them.
    std::vector<uint8_t> HexBytes(const char* name, size_t max) const;
    /// The file that the attribute names, resolved against the description's directory.
    std::string Path(const char* name) const;

    [[noreturn]] void Fail(const std::string& problem) const;
    [[noreturn]] void FailAttribute(const char* name, const std::string& problem) const;

private:
    const Description* mDescription;
    const XmlObject* mElement;
    std::string mPlace;
};

/// The number in text, decimal or hexadecimal after 0x; nullopt unless the whole text is one.
std::optional<uint64_t> ParseDescriptionNumber(std::string_view text);

}  // namespace host
