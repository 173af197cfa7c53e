// Answering queries. The tree is walked once in document order; an element is selected when it
// matches the last step, its parent the step before, and so on, with the first step's element
// lying below the element queried. That gives document order without sorting or duplicates.
#include "host/xml.h"

#include <algorithm>
#include <vector>

#include "host/text.h"
#include "host/xml/xml_query.h"

namespace {

using host::XmlQuery;
using host::XmlStep;
using host::XmlTerm;

bool TextMatches(const XmlTerm& term, const std::string& text) {
    return term.ignoreCase ? compare_nocase(text, term.text) == 0 : text == term.text;
}

const std::string* FindAttribute(const XmlObject& element, const std::string& name) {
    for (const XmlAttribute& attribute : element.Attributes()) {
        if (attribute.name == name) return &attribute.value;
    }
    return nullptr;
}

bool HasMatchingProperty(const XmlObject& element, const XmlTerm& term) {
    return std::any_of(element.BeginObjects(), element.EndObjects(), [&](const XmlObject& child) {
        if (child.GetTag() != xmldef::property) return false;
        const std::string* name = FindAttribute(child, xmldef::name);
        const std::string* value = FindAttribute(child, xmldef::value);
        return name && value && *name == term.name && TextMatches(term, *value);
    });
}

bool Holds(const XmlTerm& term, const XmlObject& element) {
    if (term.subject == XmlTerm::Subject::property) return HasMatchingProperty(element, term);
    const std::string* value = FindAttribute(element, term.name);
    return value && TextMatches(term, *value);
}

bool Matches(const XmlStep& step, const XmlObject& element) {
    return element.GetTag() == step.tag &&
           std::all_of(step.terms.begin(), step.terms.end(), [&](const XmlTerm& term) { return Holds(term, element); });
}

template <class Element>
struct Level {
    Element* element;
    std::size_t nextChild;
};

/// Whether the query selects the innermost element of the chain, which runs from the element
/// queried down to the candidate.
template <class Element>
bool Selects(const XmlQuery& query, const std::vector<Level<Element>>& chain) {
    const std::size_t steps = query.steps.size();
    if (chain.size() <= steps) return false;
    if (!query.attribute.empty() && !FindAttribute(*chain.back().element, query.attribute)) return false;
    const std::size_t first = chain.size() - steps;
    for (std::size_t step = steps; step-- > 0;) {
        if (!Matches(query.steps[step], *chain[first + step].element)) return false;
    }
    return true;
}

/// Calls visit with each element below root that the query selects, in document order, while
/// visit returns true.
template <class Element, class Visit>
void ForEachSelected(Element& root, const XmlQuery& query, Visit visit) {
    std::vector<Level<Element>> chain{{&root, 0}};
    while (!chain.empty()) {
        Level<Element>& level = chain.back();
        if (level.nextChild == level.element->Children().size()) {
            chain.pop_back();
            continue;
        }
        Element& child = level.element->BeginObjects()[level.nextChild++];
        chain.push_back({&child, 0});
        if (Selects(query, chain) && !visit(child)) return;
    }
}

/// Every element with the tag below root, in document order. The tag is taken as it stands, not
/// read as a path.
template <class Element>
std::vector<Element*> EveryElementTagged(Element& root, const std::string& tag) {
    const XmlQuery everyElement{{XmlStep{tag, {}}}, ""};
    std::vector<Element*> found;
    ForEachSelected(root, everyElement, [&](Element& element) {
        found.push_back(&element);
        return true;
    });
    return found;
}

template <class Element>
Element* FirstSelected(Element& root, const XmlQuery& query) {
    Element* found = nullptr;
    ForEachSelected(root, query, [&](Element& element) {
        found = &element;
        return false;
    });
    return found;
}

}  // namespace

std::string XmlObject::GetXpathValue(const std::string& xpath, const std::string& defaultValue) const {
    const std::optional<XmlQuery> query = host::ParseXmlQuery(xpath, "");
    if (!query) return defaultValue;
    const XmlObject* found = FirstSelected(*this, *query);
    if (!found) return defaultValue;
    return query->attribute.empty() ? found->GetContent() : *FindAttribute(*found, query->attribute);
}

const XmlObject* XmlObject::FindFirstMatch(const std::string& path, const std::string& predicate) const {
    const std::optional<XmlQuery> query = host::ParseXmlQuery(path, predicate);
    return query ? FirstSelected(*this, *query) : nullptr;
}

XmlObject* XmlObject::FindFirstMatch(const std::string& path, const std::string& predicate) {
    const std::optional<XmlQuery> query = host::ParseXmlQuery(path, predicate);
    return query ? FirstSelected(*this, *query) : nullptr;
}

std::vector<XmlObject*> XmlObject::FindMatchingObjects(const std::string& path, const std::string& predicate) {
    std::vector<XmlObject*> found;
    if (const std::optional<XmlQuery> query = host::ParseXmlQuery(path, predicate)) {
        ForEachSelected(*this, *query, [&](XmlObject& element) {
            found.push_back(&element);
            return true;
        });
    }
    return found;
}

std::vector<XmlObject*> XmlObject::FindObjects(const std::string& tag) {
    return EveryElementTagged(*this, tag);
}

std::vector<const XmlObject*> XmlObject::FindObjects(const std::string& tag) const {
    return EveryElementTagged(*this, tag);
}
