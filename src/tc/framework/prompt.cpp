// The operator prompt: one question to the host and its answer.

#include "framework/prompt.h"

#include "framework/test_component.h"
#include "host/text.h"
#include "host/xml.h"

namespace {

// Puts a question to the operator as an XML element and returns the value attribute of the reply.
// Set stores the names, counters and flags that PromptUserText later writes into each question.
// The log entry and the exchange itself go through virtual methods, which reach the host by way of
// the global test component. Without that component nothing is logged and the reply is empty text.
XmlObject OptionElement(const std::string& item) {
    XmlObject option;
    option.SetTag(xmldef::option);
    option.SetAttribute(xmldef::caption, Translate(item));
    return option;
}

// Gives each option the hot key and picture of its row; the table has twelve rows, and options
// beyond them keep their caption alone.
void AddPictures(XmlObject& element) {
    // The constructor fills the table, so it is complete here without a call to getItems.
    const SuperLEDPrompt table;
    std::size_t row = 0;
    // Rows are matched by position, not by caption: the third option gets hot key c and cdrom.BMP
    // whatever its text says.
    for (auto option = element.BeginObjects(); option != element.EndObjects() && row < table.hotkeys.size();
         ++option, ++row) {
        option->SetAttribute(xmldef::hotkey, table.hotkeys[row]);
        option->SetAttribute(xmldef::image, table.bitmaps[row]);
    }
}

}  // namespace

Prompt::~Prompt() = default;

void Prompt::Set(std::string testName, std::string deviceName, std::string testCaption, std::string deviceCaption,
                 int loop, int recordNum, bool superLED, bool blankTitle) {
    this->testName = std::move(testName);
    this->deviceName = std::move(deviceName);
    this->testCaption = std::move(testCaption);
    this->deviceCaption = std::move(deviceCaption);
    this->loop = loop;
    this->recordNum = recordNum;
    this->superLED = superLED;
    this->blankTitle = blankTitle;
}

std::string Prompt::PromptUserText(const std::string& text, std::vector<std::string>& items, const std::string& type,
                                   const std::string& width, const std::string& height) {
    this->items = items;

    XmlObject element;
    element.SetTag(xmldef::diagPrompt);
    element.SetAttribute(xmldef::test, testName);
    element.SetAttribute(xmldef::device, deviceName);
    element.SetAttribute(xmldef::type, type);
    element.SetAttribute(xmldef::width, width);
    element.SetAttribute(xmldef::height, height);
    element.SetAttribute(xmldef::loop, loop, 10);
    element.SetAttribute(xmldef::recordNum, recordNum, 10);
    // A blank title wins over the device-picture one.
    if (blankTitle)
        element.SetAttribute(xmldef::titleCaption, "  ");
    else if (superLED)
        element.SetAttribute(xmldef::titleCaption, Translate("Super LED Test"));
    element.SetContent(text);

    for (const std::string& item : items) element.AddObject(OptionElement(item));
    // Must follow the loop that adds the options, because it walks the element's children.
    if (superLED) AddPictures(element);

    // Logged before the request goes out, so the question is on record even if no answer comes. An
    // empty caption falls back to the name: device name disk0 and test caption Read give "disk0 -
    // Read;" and then the text.
    WriteEventLog(Translate("Test Prompts User"), (deviceCaption.empty() ? deviceName : deviceCaption) + " - " +
                                                      (testCaption.empty() ? testName : testCaption) + ";" + text);
    // A reply without a value attribute yields an empty answer.
    return XmlObject(GetPromptResponse(element.GetXmlString())).GetAttributeValue(xmldef::value, "");
}

void Prompt::WriteEventLog(const std::string& caption, const std::string& text) {
    if (pTestComponent != nullptr) pTestComponent->WriteEventLog(caption, text);
}

std::string Prompt::GetPromptResponse(const std::string& xml) {
    return pTestComponent != nullptr ? pTestComponent->SendEventNotification(xml) : "";
}
