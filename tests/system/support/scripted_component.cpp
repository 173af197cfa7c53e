// A component whose test result the system tests script, for results that no machine gives at
// will: a range cut to the free memory, a test that got less memory than it planned, a value
// refused in the component's own words. It offers one test, scriptedTest, with an endAddress
// of 0 to 1 GiB, and replies to every runTest with the text of QUENLAR_SCRIPTED_RESULT.
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "quenlar/quenlar.h"

namespace {

constexpr const char* kResultVariable = "QUENLAR_SCRIPTED_RESULT";

constexpr const char* kIdReply =
    "<idResult><device name=\"scripted0\" class=\"scriptedDevice\" caption=\"Scripted\" description=\"\" value=\"\" "
    "diagnosable=\"0\"><test name=\"scriptedTest\" caption=\"Scripted test\" description=\"\">"
    "<parameter name=\"retries\" caption=\"Retries\" description=\"\" type=\"int\" min=\"0\" max=\"5\" "
    "defaultValue=\"1\"/><parameter name=\"endAddress\" caption=\"End address\" description=\"\" type=\"int\" "
    "defaultValue=\"1G\" min=\"0\" max=\"1073741824\"/></test></device></idResult>";

bool gInitialized = false;
char* gReply = nullptr;

char* Reply(const std::string& text) {
    delete[] gReply;
    gReply = new char[text.size() + 1];
    std::memcpy(gReply, text.c_str(), text.size() + 1);
    return gReply;
}

void Free() {
    delete[] gReply;
    gReply = nullptr;
}

}  // namespace

extern "C" {

void Initialize(const char*) {
    gInitialized = true;
}

void Uninitialize(const char*) {
    gInitialized = false;
}

bool IsInitialized() {
    return gInitialized;
}

char* SetCallback(char* (*)(const char*)) {
    return Reply("<diagOutput type=\"setCallback\" status=\"Success\"/>");
}

void FreeLastSetCallbackResult() {
    Free();
}

char* ExecuteXMLCommand(const char* xml) {
    const std::string command = xml;
    if (command.rfind("<id", 0) == 0) return Reply(kIdReply);
    if (command.rfind("<runTest", 0) != 0) return Reply("<error key=\"Invalid Command\"/>");
    const char* result = std::getenv(kResultVariable);
    if (result == nullptr) throw std::runtime_error(std::string(kResultVariable) + " is not set");
    return Reply(result);
}

void FreeLastExecuteXMLCommandResult() {
    Free();
}

void CreateTestComponentFailureLogFile(std::string&) {}

void SetDataRepositoryProvider(DataRepository* (*)()) {}

void InitializeTCTranslator(const char*) {}
}
