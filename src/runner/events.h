// The component's events as the runner takes them: event-log lines on standard error when the
// operator asked for them, and the progress and prompts of the test that runs, which go to the
// handler that watches it. Without one a prompt is left unanswered.
#pragma once

#include <optional>
#include <string>

#include "host/xml.h"

/// Shows the "diagEvent" lines on standard error from now on.
void ShowEventLog(bool show);

/// What watches the tests while they run; its calls come on the thread that runs the test.
class TestEventHandler {
public:
    virtual ~TestEventHandler() = default;
    virtual void Progress(const XmlObject& update) = 0;
    /// The operator's answer, or none.
    virtual std::optional<std::string> Answer(const XmlObject& prompt) = 0;
    /// An event-log line, when they are shown.
    virtual void Log(const std::string& line) = 0;
};

/// Gives the events to the handler from now on; null for none.
void HandleTestEvents(TestEventHandler* handler);

/// The component's event callback: returns the answer, allocated as the component frees it.
char* HandleEvent(const char* event);
