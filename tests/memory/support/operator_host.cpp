/*
 * Stands in for the host while a component runs a test, turning each event's XML into a timeline
 * entry and a reply. The callback is static and gets only text, so it finds its object through
 * sCurrent, and one instance at a time can serve.
 */
#include "memory/support/operator_host.h"

#include "host/names.h"
#include "host/text.h"
#include "host/xml.h"

namespace memory_test {

OperatorHost::OperatorHost(TestComponent& component) : mPrevious(pTestComponent) {
    component.SetCallback(&OperatorHost::Callback);
    pTestComponent = &component;
    sCurrent = this;
}

OperatorHost::~OperatorHost() {
    sCurrent = nullptr;
    pTestComponent = mPrevious;
}

std::vector<std::string> OperatorHost::Questions() const {
    std::vector<std::string> questions;
    for (const std::string& entry : timeline)
        if (entry.empty() || entry.back() != '%') questions.push_back(entry);
    return questions;
}

char* OperatorHost::Callback(const char* text) {
    OperatorHost& self = *sCurrent;
    const XmlObject event(text);
    std::string reply;
    if (event.GetTag() == xmldef::diagPrompt) {
        // The answer is chosen before the question joins the timeline, so the function sees only
        // earlier entries.
        const std::optional<std::string> answer = self.answer(event.GetContent());
        self.timeline.push_back(event.GetContent());
        reply = answer ? "<reply value=\"" + *answer + "\"/>" : "<reply/>";
    } else if (event.GetTag() == xmldef::diagUpdate) {
        self.timeline.push_back(event.GetAttributeValue(xmldef::percentComplete, "?") + "%");
    }
    return stringdup(reply.c_str());
}

}  // namespace memory_test
