// A parsed element query: the grammar is described where XmlObject is declared.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

/// One term of a predicate: an attribute of the element, or the value of one of its property
/// children, compared with a text exactly or without regard to case.
struct XmlTerm {
    enum class Subject { attribute, property };
    Subject subject;
    bool ignoreCase;
    std::string name;
    std::string text;
};

/// A tag and the terms that an element with that tag must also satisfy.
struct XmlStep {
    std::string tag;
    std::vector<XmlTerm> terms;
};

struct XmlQuery {
    std::vector<XmlStep> steps;  // never empty
    std::string attribute;       // the closing "/@attribute"; empty when there is none
};

/// The query that a path selects, with the extra predicate joined to its last step; nothing when
/// the path or the predicate does not parse.
std::optional<XmlQuery> ParseXmlQuery(std::string_view path, std::string_view predicate);

}  // namespace host
