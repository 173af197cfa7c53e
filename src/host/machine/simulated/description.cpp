/*
 * Reads a machine description into an XML tree and hands out its elements with their places, so
 * that a fault can name both file and element. A Description parses its file while it is
 * constructed; each DescriptionElement only points into that object and its tree, so the
 * Description must outlive its elements and must not move. The typed attribute readers get their
 * string from Text, which insists that the attribute is there, and report through FailAttribute,
 * Fail and FailIn in turn.
 */
#include "host/machine/simulated/description.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <sstream>

#include "host/errors.h"
#include "host/machine/files.h"
#include "host/text.h"

namespace host {

namespace {

constexpr const char* kErrorTitle = "Machine Description Error";
constexpr size_t kDescriptionMaxBytes = 64 << 20;

[[noreturn]] void FailIn(const std::string& file, const std::string& problem) {
    throw KelError(kErrorTitle, file + ": " + problem, "");
}

/// Adds the file and its version to filesRead, where that is given. Taken before the file is
/// read, the version may be older than what was read, but never newer.
void RecordVersionBeforeReading(FileVersions* filesRead, const std::string& file) {
    if (filesRead != nullptr) filesRead->emplace_back(file, VersionOf(file));
}

XmlObject ParseFile(const std::string& file, FileVersions* filesRead) {
    // The entry stays in the list even when the read or the parse below raises.
    RecordVersionBeforeReading(filesRead, file);
    const WholeFile read = ReadRegularFile(file, kDescriptionMaxBytes);
    if (!read.bytes) FailIn(file, read.problem);
    try {
        return XmlObject(std::string(read.bytes->begin(), read.bytes->end()));
    } catch (const KelError& error) {
        // Raised anew so that the message starts with the file name; the parser's own description
        // is kept behind it.
        FailIn(file, "not a well-formed description: " + error.GetDescription());
    }
}

}  // namespace

std::optional<uint64_t> ParseDescriptionNumber(std::string_view text) {
    int base = 10;
    // Base 16 needs at least one character after the prefix. A bare "0x" stays decimal, stops at
    // the x and is refused below. A leading zero alone changes nothing: "010" is 10.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that is no digit, so "12ab" yields 12 with end at
    // the a; only the comparison with the text's end refuses it. A value beyond 64 bits comes back
    // as an error, and a sign or a leading blank is no digit either.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// mRoot is parsed from the other two members, so they must stay declared before it in the class:
// members are initialised in declaration order, whatever the order written here.
Description::Description(std::string file, FileVersions* filesRead)
    : mFile(std::move(file)), mFilesRead(filesRead), mRoot(ParseFile(mFile, mFilesRead)) {}

std::string Description::Resolve(const std::string& path) const {
    const std::filesystem::path given(path);
    // With the description at /a/server.xml, "spd/0.bin" becomes /a/spd/0.bin. A description named
    // without a directory leaves the path relative to the working directory.
    const std::string resolved =
        given.is_absolute() ? path : (std::filesystem::path(mFile).parent_path() / given).string();
    RecordVersionBeforeReading(mFilesRead, resolved);
    return resolved;
}

DescriptionElement::DescriptionElement(const Description& description, const XmlObject& element, std::string place)
    : mDescription(&description), mElement(&element), mPlace(std::move(place)) {}

void DescriptionElement::AllowAttributes(std::initializer_list<std::string_view> names) const {
    for (const XmlAttribute& attribute : mElement->Attributes()) {
        bool known = false;
        for (std::string_view name : names) known = known || attribute.name == name;
        if (!known) Fail("unknown attribute \"" + attribute.name + "\"");
    }
}

void DescriptionElement::AllowNoChildren() const {
    if (!mElement->Children().empty()) Fail("unknown element <" + mElement->Children().front().GetTag() + ">");
}

std::vector<DescriptionElement> DescriptionElement::Children() const {
    // A place gets an index only where its parent has more than one element of that tag.
    std::map<std::string, int> count;
    // The totals must be known before the first child gets its place. Children pci, pci and clock
    // under machine become machine/pci[1], machine/pci[2] and machine/clock.
    for (const XmlObject& child : mElement->Children()) ++count[child.GetTag()];
    std::map<std::string, int> seen;
    std::vector<DescriptionElement> children;
    for (const XmlObject& child : mElement->Children()) {
        std::string place = mPlace + "/" + child.GetTag();
        const int index = ++seen[child.GetTag()];
        if (count[child.GetTag()] > 1) place += "[" + std::to_string(index) + "]";
        children.emplace_back(*mDescription, child, std::move(place));
    }
    return children;
}

bool DescriptionElement::HasGroup(std::initializer_list<const char*> names) const {
    size_t given = 0;
    for (const char* name : names) given += Has(name) ? 1 : 0;
    // None of the names gives false and all of them give true; a part, such as one of two, raises
    // with the whole list.
    if (given != 0 && given != names.size()) {
        std::string list;
        for (const char* name : names) list += std::string(list.empty() ? "" : ", ") + name;
        Fail("give " + list + " together");
    }
    return given != 0;
}

std::string DescriptionElement::Text(const char* name) const {
    // Tested first because the default below would make a missing attribute look like an empty
    // one, which is accepted here.
    if (!Has(name)) FailAttribute(name, "missing");
    return mElement->GetAttributeValue(name, "");
}

uint64_t DescriptionElement::Number(const char* name, uint64_t max) const {
    const std::string text = Text(name);
    const std::optional<uint64_t> value = ParseDescriptionNumber(text);
    if (!value) FailAttribute(name, "\"" + text + "\" is not a number");
    // Callers cast the result to narrower types and rely on this bound to lose no bits.
    if (*value > max)
        FailAttribute(name, strprintf("\"%s\" is more than %llu", text.c_str(), static_cast<unsigned long long>(max)));
    return *value;
}

uint64_t DescriptionElement::Number(const char* name, uint64_t max, uint64_t absent) const {
    // The fallback is returned as it is, without a check against max. An attribute that is present
    // but empty is not absent, and raises.
    return Has(name) ? Number(name, max) : absent;
}

bool DescriptionElement::Flag(const char* name, bool absent) const {
    if (!Has(name)) return absent;
    const std::string text = Text(name);
    if (text != "0" && text != "1") FailAttribute(name, "\"" + text + "\" is neither 0 nor 1");
    return text == "1";
}

std::vector<uint8_t> DescriptionElement::HexBytes(const char* name, size_t max) const {
    std::istringstream text(Text(name));
    std::vector<uint8_t> bytes;
    std::string byte;
    while (text >> byte) {
        // The prefix makes the parser read base 16, so "FE" gives 254 and "A" gives 10. The length
        // test keeps the value within a byte. An empty attribute gives no bytes and no fault.
        const std::optional<uint64_t> value = ParseDescriptionNumber("0x" + byte);
        if (byte.size() > 2 || !value) FailAttribute(name, "\"" + byte + "\" is not a hexadecimal byte");
        bytes.push_back(static_cast<uint8_t>(*value));
    }
    if (bytes.size() > max) FailAttribute(name, strprintf("more than %zu bytes", max));
    return bytes;
}

std::string DescriptionElement::Path(const char* name) const {
    const std::string text = Text(name);
    // An empty path would otherwise resolve to the description's own directory.
    if (text.empty()) FailAttribute(name, "names no file");
    return mDescription->Resolve(text);
}

void DescriptionElement::Fail(const std::string& problem) const {
    FailIn(mDescription->File(), mPlace + ": " + problem);
}

void DescriptionElement::FailAttribute(const char* name, const std::string& problem) const {
    Fail(std::string("attribute \"") + name + "\": " + problem);
}

}  // namespace host
