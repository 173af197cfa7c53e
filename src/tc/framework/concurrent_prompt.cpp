// A prompt asked on a thread of its own.

#include "framework/prompt.h"
#include "framework/test.h"

ConcurrentPrompt::ConcurrentPrompt(Test* owner, const std::string& text, std::vector<std::string>& items,
                                   const std::string& type, const std::string& width, const std::string& height)
    : owner(owner), text(text), items(items), type(type), width(width), height(height) {}

ConcurrentPrompt::~ConcurrentPrompt() {
    // run() reads the members below until the host has answered.
    WaitForExit();
}

void ConcurrentPrompt::run() {
    result = owner->PromptUser(text, items, type, width, height);
}
