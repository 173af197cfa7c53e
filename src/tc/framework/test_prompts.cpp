// A test's questions to the operator, on its own thread or on one of their own.

#include "framework/device.h"
#include "framework/prompt.h"
#include "framework/test.h"
#include "host/errors.h"
#include "host/parse.h"
#include "host/text.h"

// Puts questions to the operator in two ways. The direct forms all end in one blocking call on the
// test's own prompt object, one question at a time under promptMutex, with the test's status
// showing the wait. The concurrent form instead gives each question an object and a thread of its
// own, kept by the test, and the LED question builds on it.
std::string Test::PromptUserText(const std::string& text, std::vector<std::string>& items, const std::string& type,
                                 const std::string& width, const std::string& height) {
    if (!interactive) throw KelError("Invalid Prompt: test is not interactive", "", "");
    // Held until the answer is in, so that SwitchPrompt cannot delete the prompt while it is being
    // asked. A second question, or a re-reading of the parameters, waits as long.
    const std::lock_guard exchange(promptMutex);

    // Read once, so that the check and the number shown agree. On try 2, "Ready?" is asked as
    // "Ready? (try #2)", with the word translated; the first try leaves the text alone.
    const int attempt = currentTry;
    const std::string question = attempt < 2 ? text : text + strprintf(" (%s #%d)", Translate("try").c_str(), attempt);
    const std::string deviceCaption = device != nullptr ? device->GetCaption() : "no device caption";
    const std::string deviceName = device != nullptr ? device->GetName() : "no device name";
    prompt->Set(name, deviceName, caption.empty() ? name : caption, deviceCaption, loop, recordNum, superLED,
                blankTitle);

    SetStatus(xmldef::waitingForPrompt);
    std::string answer = prompt->PromptUserText(question, items, type, width, height);
    SetStatus(xmldef::running);
    return answer;
}

int Test::PromptUser(const std::string& text, std::vector<std::string>& items, const std::string& type,
                     const std::string& width, const std::string& height) {
    int answer = 0;
    return StringParseUtility::StringToValue(PromptUserText(text, items, type, width, height), answer, 10);
}

int Test::PromptUser(const std::string& text, const std::string& first, const std::string& second,
                     const std::string& third, const std::string& fourth) {
    // The first caption is always a button, even when empty. Later empty ones are skipped and the
    // rest move up: "Yes", "", "No", "" gives two buttons, Yes and No.
    std::vector<std::string> buttons{first};
    for (const std::string* caption : {&second, &third, &fourth})
        if (!caption->empty()) buttons.push_back(*caption);
    return PromptUser(text, buttons, "button", "500", "200");
}

Prompt* Test::SwitchPrompt(Prompt* replacement) {
    const std::lock_guard exchange(promptMutex);
    // Takes ownership and deletes the previous prompt. Passing the current one must change
    // nothing, since reset would delete the very object it goes on holding; null just asks for the
    // current prompt.
    if (replacement != nullptr && replacement != prompt.get()) prompt.reset(replacement);
    return prompt.get();
}

ConcurrentPrompt* Test::ConcurrentPromptUser(const std::string& text, std::vector<std::string>& items,
                                             const std::string& type, const std::string& width,
                                             const std::string& height) {
    // The test owns the new prompt before its thread starts; the caller gets a plain pointer that
    // it must not delete.
    ConcurrentPrompt* added =
        prompts.emplace_back(std::make_unique<ConcurrentPrompt>(this, text, items, type, width, height)).get();
    added->start();
    return added;
}

ConcurrentPrompt* Test::startSuperLEDPrompt() {
    SuperLEDPrompt table;
    return ConcurrentPromptUser(Translate("Select the device that its LED is blinking"), table.captions, "button",
                                "500", "200");
}

// Turns the chosen row back into its caption, using a table built the same way as the one that
// supplied the buttons. A null prompt, a negative result or a row past the end gives an empty
// string.
std::string Test::SuperLEDResponseString(ConcurrentPrompt* asked) {
    const SuperLEDPrompt table;
    const int row = asked != nullptr ? asked->GetResult() : -1;
    if (row < 0 || static_cast<std::size_t>(row) >= table.captions.size()) return "";
    return table.captions[row];
}
