#include "events.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "host/errors.h"
#include "host/xml.h"

namespace {

std::atomic<bool> gShowEventLog{false};

/// "CAPTION: DESCRIPTION", or the caption alone.
std::string Line(const XmlObject& event) {
    std::string line = event.GetAttributeValue(xmldef::caption, "");
    const std::string description = event.GetAttributeValue(xmldef::description, "");
    if (!description.empty()) line += ": " + description;
    return line;
}

}  // namespace

void ShowEventLog(bool show) {
    gShowEventLog = show;
}

char* HandleEvent(const char* event) {
    if (event == nullptr) return nullptr;
    try {
        const XmlObject element(event);
        if (element.GetTag() == xmldef::diagEvent && gShowEventLog) {
            std::fprintf(stderr, "diagEvent: %s\n", Line(element).c_str());
        } else if (element.GetTag() == xmldef::diagPrompt) {
            // An unanswered prompt is the operator's "no": the test decides what follows.
            std::fprintf(stderr, "quenlar: prompt left unanswered: %s\n", element.GetContent().c_str());
        }
    } catch (const KelError&) {
        if (gShowEventLog) std::fprintf(stderr, "diagEvent: %s\n", event);
    }
    return nullptr;
}
