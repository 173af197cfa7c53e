// Parsing with Expat. Elements are built in place as Expat reports them; the DOCTYPE is refused
// outright, which also keeps out every entity declaration and so any expansion attack.
#include "host/xml/xml_parse.h"

#include <expat.h>
#include <sys/random.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "host/errors.h"
#include "host/text.h"

namespace host {
namespace {

using ParserPointer = std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)>;

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

/// The offset in the parsed text of the event or error at hand.
std::size_t CurrentOffset(XML_Parser parser) {
    return static_cast<std::size_t>(std::max<XML_Index>(0, XML_GetCurrentByteIndex(parser)));
}

/// True when the text starts another element, as the next of several top-level elements does.
bool StartsElement(std::string_view text) {
    return text.size() >= 2 && text[0] == '<' && std::string_view("?!/").find(text[1]) == std::string_view::npos;
}

KelError InvalidXml(const std::string& source, std::string_view text, std::size_t offset, const std::string& reason) {
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    const std::size_t line = 1 + std::count(before.begin(), before.end(), '\n');
    const std::size_t lineStart = before.rfind('\n') + 1;  // npos + 1 is 0: the first line
    const std::size_t column = before.size() - lineStart + 1;
    const std::string where = strprintf("line %zu, column %zu", line, column);
    return KelError("Invalid XML", (source.empty() ? where : source + ", " + where) + ": " + reason, "");
}

/// Turns Expat's events for a text of top-level elements into element trees.
class XmlTreeBuilder {
public:
    explicit XmlTreeBuilder(XML_Parser parser) : mParser(parser) {}

    /// Takes the parser's events; once before each top-level element, since a reset of the
    /// parser forgets whom it reported to.
    void Listen() {
        XML_SetUserData(mParser, this);
        XML_SetElementHandler(mParser, StartElement, EndElement);
        XML_SetCharacterDataHandler(mParser, CharacterData);
        XML_SetStartDoctypeDeclHandler(mParser, StartDoctype);
    }

    /// The one top-level element, or an element without a tag that holds them all.
    XmlObject Document() && {
        if (mRoots.size() == 1) return std::move(mRoots.front());
        XmlObject sequence;
        for (XmlObject& root : mRoots) sequence.AddObject(std::move(root));
        return sequence;
    }

    /// Why the builder stopped the parser; empty when it did not.
    const std::string& Refusal() const { return mRefusal; }
    std::size_t RefusalOffset() const { return mRefusalOffset; }

private:
    static XmlTreeBuilder& Of(void* data) { return *static_cast<XmlTreeBuilder*>(data); }

    static void XMLCALL StartElement(void* data, const XML_Char* tag, const XML_Char** attributes) {
        Of(data).Open(tag, attributes);
    }
    static void XMLCALL EndElement(void* data, const XML_Char*) { Of(data).Close(); }
    static void XMLCALL CharacterData(void* data, const XML_Char* text, int length) {
        Of(data).Append(std::string_view(text, static_cast<std::size_t>(length)));
    }
    static void XMLCALL StartDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        Of(data).Refuse("a DOCTYPE is not accepted");
    }

    void Open(const XML_Char* tag, const XML_Char** attributes) {
        if (!mRefusal.empty()) return;
        if (mOpen.size() == kMaxXmlDepth) return Refuse(strprintf("elements nested deeper than %zu", kMaxXmlDepth));
        // Expat refuses a name given twice, so the element takes them without a search.
        std::vector<XmlAttribute> given;
        for (; attributes[0] != nullptr; attributes += 2) given.push_back({attributes[0], attributes[1]});
        XmlObject parsed(tag, std::move(given));
        XmlObject& element =
            mOpen.empty() ? mRoots.emplace_back(std::move(parsed)) : mOpen.back()->AddObject(std::move(parsed));
        mOpen.push_back(&element);
    }

    void Close() {
        // Expat may still report the end of the empty element whose start was refused.
        if (!mRefusal.empty()) return;
        XmlObject& element = *mOpen.back();
        // White space between children is layout, not content.
        if (element.BeginObjects() != element.EndObjects() && IsBlank(element.GetContent()))
            element.GetContent().clear();
        mOpen.pop_back();
    }

    void Append(std::string_view text) {
        if (mRefusal.empty() && !mOpen.empty()) mOpen.back()->GetContent().append(text);
    }

    void Refuse(std::string reason) {
        mRefusal = std::move(reason);
        mRefusalOffset = CurrentOffset(mParser);
        XML_StopParser(mParser, XML_FALSE);
    }

    XML_Parser mParser;
    std::vector<XmlObject> mRoots;
    // The elements not yet closed, outermost first. Each lives in its parent's children, which
    // grow only while it is the innermost, so the pointers stay valid.
    std::vector<XmlObject*> mOpen;
    std::string mRefusal;
    std::size_t mRefusalOffset = 0;
};

// Expat copies what it is given into a buffer of its own, and stops at the end of the first
// top-level element. Given the rest of the text for each of many elements, it would copy the text
// once for each; given pieces that start small and double, it copies about as much as it parses.
constexpr std::size_t kFirstPiece = 256;

/// Unpredictable, so that no text can choose names that collide in Expat's hash tables; 0, which
/// leaves Expat to draw its own, when the system has none to give at once.
unsigned long DrawHashSalt() {
    unsigned long salt = 0;
    if (getrandom(&salt, sizeof salt, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof salt)) return 0;
    return salt;
}

/// Feeds the text to Expat piece by piece; true when it took all of it.
bool Feed(XML_Parser parser, std::string_view text) {
    std::size_t fed = 0;
    for (std::size_t piece = kFirstPiece; fed < text.size(); piece *= 2) {
        const std::size_t length = std::min(piece, text.size() - fed);
        const bool last = fed + length == text.size();
        if (XML_Parse(parser, text.data() + fed, static_cast<int>(length), last) != XML_STATUS_OK) return false;
        fed += length;
    }
    return true;
}

}  // namespace

XmlObject ParseXml(std::string_view text, const std::string& source) {
    if (IsBlank(text)) return XmlObject();
    if (text.size() > INT_MAX) throw InvalidXml(source, text, 0, "the text is too long");
    const ParserPointer parser(XML_ParserCreate(nullptr), XML_ParserFree);
    if (!parser) throw std::bad_alloc();

    // Expat reads one top-level element a parse; each further one is parsed from where the
    // previous one ended. A reset parser would draw a new salt for its hash tables from the
    // system, which costs more than parsing a small element: the text's elements share one.
    const unsigned long salt = DrawHashSalt();
    XmlTreeBuilder builder(parser.get());
    for (std::size_t start = 0;;) {
        builder.Listen();
        XML_SetHashSalt(parser.get(), salt);
        if (Feed(parser.get(), text.substr(start))) break;
        if (!builder.Refusal().empty()) {
            throw InvalidXml(source, text, start + builder.RefusalOffset(), builder.Refusal());
        }
        const XML_Error error = XML_GetErrorCode(parser.get());
        const std::size_t at = start + CurrentOffset(parser.get());
        if (error != XML_ERROR_JUNK_AFTER_DOC_ELEMENT || at == start || !StartsElement(text.substr(at))) {
            const char* reason = XML_ErrorString(error);
            throw InvalidXml(source, text, at, reason ? reason : "malformed");
        }
        start = at;
        XML_ParserReset(parser.get(), nullptr);
    }
    return std::move(builder).Document();
}

}  // namespace host
