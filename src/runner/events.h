// The component's events as the runner takes them: event-log lines on standard error when the
// operator asked for them, and prompts, which the runner cannot answer yet.
#pragma once

/// Shows the "diagEvent" lines on standard error from now on.
void ShowEventLog(bool show);

/// The component's event callback: returns the answer, here always none.
char* HandleEvent(const char* event);
