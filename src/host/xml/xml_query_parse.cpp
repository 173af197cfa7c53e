// Reading a query. Texts are quoted with ' or " and hold no quote of their own kind: a text such
// as a product name with an apostrophe in it makes the query malformed, and so matches nothing.
#include "host/xml/xml_query.h"

namespace host {
namespace {

bool IsNameCharacter(char character) {
    const auto byte = static_cast<unsigned char>(character);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte >= 0x80 || std::string_view("_-.:").find(character) != std::string_view::npos;
}

class QueryReader {
public:
    explicit QueryReader(std::string_view text) : mText(text) {}

    bool AtEnd() const { return mAt == mText.size(); }
    bool Sees(char character) const { return !AtEnd() && mText[mAt] == character; }

    bool Take(char character) {
        if (!Sees(character)) return false;
        ++mAt;
        return true;
    }

    /// Skips blanks; true when there were any.
    bool SkipBlanks() {
        const std::size_t start = mAt;
        while (Sees(' ') || Sees('\t')) ++mAt;
        return mAt != start;
    }

    std::string_view TakeName() {
        const std::size_t start = mAt;
        while (!AtEnd() && IsNameCharacter(mText[mAt])) ++mAt;
        return mText.substr(start, mAt - start);
    }

    std::optional<std::string_view> TakeQuoted() {
        if (!Sees('\'') && !Sees('"')) return std::nullopt;
        const char quote = mText[mAt];
        const std::size_t end = mText.find(quote, mAt + 1);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view text = mText.substr(mAt + 1, end - mAt - 1);
        mAt = end + 1;
        return text;
    }

private:
    std::string_view mText;
    std::size_t mAt = 0;
};

std::optional<XmlTerm> ReadTerm(QueryReader& reader) {
    XmlTerm term{};
    if (reader.Take('@')) {
        term.subject = XmlTerm::Subject::attribute;
    } else if (reader.Take('$')) {
        term.subject = XmlTerm::Subject::property;
    } else {
        return std::nullopt;
    }
    term.ignoreCase = reader.Take('#');
    term.name = reader.TakeName();
    if (term.name.empty() || !reader.Take('=')) return std::nullopt;
    const std::optional<std::string_view> text = reader.TakeQuoted();
    if (!text) return std::nullopt;
    term.text = *text;
    return term;
}

/// Reads blank-separated terms up to the closing character, which is left to the caller; '\0'
/// reads to the end.
bool ReadTerms(QueryReader& reader, char closing, std::vector<XmlTerm>& terms) {
    bool separated = true;
    reader.SkipBlanks();
    while (!reader.AtEnd() && !reader.Sees(closing)) {
        std::optional<XmlTerm> term = separated ? ReadTerm(reader) : std::nullopt;
        if (!term) return false;
        terms.push_back(std::move(*term));
        separated = reader.SkipBlanks();
    }
    return true;
}

std::optional<XmlStep> ReadStep(QueryReader& reader) {
    XmlStep step;
    step.tag = reader.TakeName();
    if (step.tag.empty()) return std::nullopt;
    if (reader.Take('[') && !(ReadTerms(reader, ']', step.terms) && reader.Take(']'))) return std::nullopt;
    return step;
}

}  // namespace

std::optional<XmlQuery> ParseXmlQuery(std::string_view path, std::string_view predicate) {
    XmlQuery query;
    QueryReader reader(path);
    do {
        if (!query.steps.empty() && reader.Take('@')) {
            query.attribute = reader.TakeName();
            if (query.attribute.empty()) return std::nullopt;
            break;
        }
        std::optional<XmlStep> step = ReadStep(reader);
        if (!step) return std::nullopt;
        query.steps.push_back(std::move(*step));
    } while (reader.Take('/'));
    if (!reader.AtEnd()) return std::nullopt;

    QueryReader extra(predicate);
    if (!ReadTerms(extra, '\0', query.steps.back().terms) || !extra.AtEnd()) return std::nullopt;
    return query;
}

}  // namespace host
