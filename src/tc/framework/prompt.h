// Operator prompts: a question sent to the host through the event callback, answered in the
// reply's value attribute.
#pragma once

#include <string>
#include <vector>

#include <atomic>

#include "framework/thread.h"

class Test;

class Prompt {
public:
    Prompt() = default;
    virtual ~Prompt();

    void Set(std::string testName, std::string deviceName, std::string testCaption, std::string deviceCaption, int loop,
             int recordNum, bool superLED, bool blankTitle);
    /// Sends the prompt and returns the answer text.
    std::string PromptUserText(const std::string& text, std::vector<std::string>& items, const std::string& type,
                               const std::string& width, const std::string& height);
    virtual void WriteEventLog(const std::string& caption, const std::string& text);
    virtual std::string GetPromptResponse(const std::string& xml);

private:
    std::string testName;
    std::string deviceName;
    std::string testCaption;
    std::string deviceCaption;
    int loop = 0;
    int recordNum = 0;
    bool superLED = false;
    bool blankTitle = false;
    std::vector<std::string> items;
};

/// The device-picture table: twelve devices with their pictures and hot keys.
class SuperLEDPrompt {
public:
    SuperLEDPrompt();
    void getItems();

    std::vector<std::string> captions;
    std::vector<std::string> bitmaps;
    std::vector<std::string> hotkeys;
};

/// A prompt asked on a thread of its own while the test goes on.
class ConcurrentPrompt : public Thread {
public:
    ConcurrentPrompt(Test* owner, const std::string& text, std::vector<std::string>& items, const std::string& type,
                     const std::string& width, const std::string& height);
    ~ConcurrentPrompt() override;

    void run() override;
    int GetResult() const { return result.load(); }

private:
    std::atomic<int> result{0};
    Test* owner;
    std::string text;
    std::vector<std::string> items;
    std::string type;
    std::string width;
    std::string height;
};
