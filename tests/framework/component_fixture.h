// A minimal component made the process's own for the length of one test, with a callback that
// keeps every event it is sent.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/device.h"
#include "framework/support/minimal_component.h"
#include "host/text.h"
#include "host/xml.h"

class ComponentTest : public testing::Test {
protected:
    ComponentTest() {
        current = this;
        pTestComponent = &component;
        component.SetComponentName("libquenlar.so");
        component.SetCallback(&Record);
    }
    ~ComponentTest() override {
        pTestComponent = nullptr;
        current = nullptr;
    }

    /// Every event of that tag, in the order sent.
    std::vector<XmlObject> Events(const std::string& tag) const {
        std::vector<XmlObject> found;
        for (const std::string& text : events)
            if (XmlObject event(text); event.GetTag() == tag) found.push_back(event);
        return found;
    }
    /// The event-log lines, each as "caption|description".
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const XmlObject& event : Events(xmldef::diagEvent))
            lines.push_back(event.GetAttributeValue(xmldef::caption, "") + "|" +
                            event.GetAttributeValue(xmldef::description, ""));
        return lines;
    }
    /// Sends one command through the dispatcher and parses the reply.
    XmlObject Send(const std::string& command) { return XmlObject(component.ExecuteXMLCommand(command)); }
    /// Identifies the component's one device, minimal0, and forgets the events of it.
    Device& Identify() {
        component.ID();
        events.clear();
        return *component.FindDevice("minimal0");
    }

    /// The callback: keeps the event, and answers a prompt with promptAnswer.
    static char* Record(const char* event) {
        current->events.emplace_back(event);
        if (XmlObject(event).GetTag() != xmldef::diagPrompt) return nullptr;
        return stringdup(("<answer value=\"" + current->promptAnswer + "\"/>").c_str());
    }

    MinimalComponent component;
    std::vector<std::string> events;
    std::string promptAnswer = "0";

private:
    static inline ComponentTest* current = nullptr;
};
