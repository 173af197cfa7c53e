#include "events.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "host/errors.h"

namespace {

std::atomic<bool> gShowEventLog{false};
std::atomic<TestEventHandler*> gTestEvents{nullptr};

/// "CAPTION: DESCRIPTION", or the caption alone.
std::string Line(const XmlObject& event) {
    std::string line = event.GetAttributeValue(xmldef::caption, "");
    const std::string description = event.GetAttributeValue(xmldef::description, "");
    if (!description.empty()) line += ": " + description;
    return line;
}

void Log(const std::string& line) {
    if (!gShowEventLog) return;
    if (TestEventHandler* handler = gTestEvents) {
        handler->Log("diagEvent: " + line);
    } else {
        std::fprintf(stderr, "diagEvent: %s\n", line.c_str());
    }
}

/// The reply that carries the answer in its value attribute; without one, no answer.
char* Reply(const std::optional<std::string>& answer) {
    XmlObject reply;
    reply.SetTag("answer");
    if (answer) reply.SetAttribute(xmldef::value, *answer);
    const std::string text = reply.GetXmlString();
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

char* Prompted(const XmlObject& prompt) {
    if (TestEventHandler* handler = gTestEvents) return Reply(handler->Answer(prompt));
    // An unanswered prompt is the operator's "no": the test decides what follows.
    std::fprintf(stderr, "quenlar: prompt left unanswered: %s\n", prompt.GetContent().c_str());
    return nullptr;
}

}  // namespace

void ShowEventLog(bool show) {
    gShowEventLog = show;
}

void HandleTestEvents(TestEventHandler* handler) {
    gTestEvents = handler;
}

char* HandleEvent(const char* event) {
    if (event == nullptr) return nullptr;
    XmlObject element;
    try {
        element = XmlObject(event);
    } catch (const KelError&) {
        Log(event);
        return nullptr;
    }
    try {
        if (element.GetTag() == xmldef::diagEvent) {
            Log(Line(element));
        } else if (element.GetTag() == xmldef::diagPrompt) {
            return Prompted(element);
        } else if (element.GetTag() == xmldef::diagUpdate) {
            if (TestEventHandler* handler = gTestEvents) handler->Progress(element);
        }
    } catch (const std::exception& error) {
        // Nothing may pass back into the component: the test would fail for the runner's trouble.
        std::fprintf(stderr, "quenlar: %s\n", error.what());
    }
    return nullptr;
}
