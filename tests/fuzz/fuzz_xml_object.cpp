// XmlObject parsing, writing and queries. The input's first line is a query, the rest a document.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/errors.h"
#include "host/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string query = newline == std::string::npos ? "" : input.substr(0, newline);
    const std::string text = newline == std::string::npos ? input : input.substr(newline + 1);
    // A predicate is the query's text after a '|', when it has one.
    const size_t bar = query.find('|');
    const std::string path = query.substr(0, bar);
    const std::string predicate = bar == std::string::npos ? "" : query.substr(bar + 1);

    XmlObject document;
    try {
        document = XmlObject(text);
    } catch (const KelError&) {
        return 0;
    }
    const std::string written = document.GetXmlString();
    try {
        const XmlObject again(written);
        // Writing is stable once the text has been through the parser.
        if (again.GetXmlString() != written) std::abort();
    } catch (const KelError&) {
        std::abort();  // what is written always parses again
    }
    (void)document.GetXpathValue(path, "default");
    for (XmlObject* found : document.FindMatchingObjects(path, predicate)) (void)found->GetXmlString();
    (void)document.FindFirstMatch(path, predicate);
    (void)document.FindObjects(path);
    return 0;
}
