// The ten functions through which a host drives the component.
#include "quenlar/quenlar.h"

#include <atomic>
#include <memory>

#include "framework/command_gate.h"
#include "framework/reply_stack.h"
#include "framework/state_file.h"
#include "framework/test_component.h"
#include "host/errors.h"
#include "host/persist.h"
#include "host/text.h"

TestComponent* pTestComponent = nullptr;

// For tools that read the library's symbols; the component itself never does.
extern const char kel_version[] = "NudrixVersion 8.5.0.3625A (x86_64)";

namespace {

constexpr char kStateFileAttribute[] = "persistentFilename";

// The command's word; empty for a text that is not XML, which the dispatcher reports.
std::string CommandWord(const std::string& command) {
    try {
        return XmlObject(command).GetTag();
    } catch (const KelError&) {
        return "";
    }
}

// A cancellation only marks a test, so it may run beside a test and inside a callback; every other
// command may change the component or run a test.
Access AccessFor(const std::string& tag) {
    if (compare_nocase(tag, xmldef::cancelTest) == 0) return Access::observe;
    if (compare_nocase(tag, xmldef::runTest) == 0) return Access::run;
    return Access::exclusive;
}

void RequireText(const char* text, const char* call) {
    if (text == nullptr) throw KelError("No command text", std::string(call) + " was given a null text", "");
}

// IsInitialized reads the pointer without waiting for the command that may be setting it.
void Install(TestComponent* component) {
    std::atomic_ref(pTestComponent).store(component);
}

// Lets the component go, after saving it when the element names a state file.
void ReleaseComponent(const char* xml) {
    if (pTestComponent == nullptr) return;
    if (xml != nullptr) {
        const std::string path = XmlObject(xml).GetAttributeValue(kStateFileAttribute, "");
        // A save that fails raises before anything is let go, so the host can try again.
        if (!path.empty()) SaveComponent(*pTestComponent, path);
    }
    pTestComponent->Uninitialize();
    const std::unique_ptr<TestComponent> released(pTestComponent);
    Install(nullptr);
}

std::unique_ptr<TestComponent> MakeComponent(const XmlObject& element, const char* xml) {
    const std::string path = element.GetAttributeValue(kStateFileAttribute, "");
    if (!path.empty() && FileExists(path)) return LoadComponent(path);
    return std::unique_ptr<TestComponent>(CreateTestComponent(xml));
}

}  // namespace

std::string UninitializedTCException() {
    return KelError("Uninitialized Test Component", "", "").GetXml();
}

void Initialize(const char* xml) {
    RequireText(xml, "Initialize");
    const CommandScope scope(Access::exclusive);
    if (!scope.Admitted()) throw NotAdmitted("Initialize");
    ReleaseComponent(nullptr);
    const XmlObject element(xml);
    std::unique_ptr<TestComponent> component = MakeComponent(element, xml);
    if (element.GetAttributeValue("debugEnabled", "") == "1") EnableDebugOutput(true);
    // Also over a restored name: the host says what the component is called now.
    component->SetComponentName(element.GetAttributeValue(xmldef::component, ""));
    Install(component.release());
    pTestComponent->Initialize();
}

void Uninitialize(const char* xml) {
    const CommandScope scope(Access::exclusive);
    if (!scope.Admitted()) throw NotAdmitted("Uninitialize");
    ReleaseComponent(xml);
}

// At once, also while another thread's command runs: a host may ask from a thread that the
// running command's callback waits for.
bool IsInitialized() {
    return std::atomic_ref(pTestComponent).load() != nullptr;
}

char* SetCallback(char* (*callback)(const char* event)) {
    const CommandScope scope(Access::exclusive);
    std::string reply;
    if (!scope.Admitted()) {
        reply = NotAdmitted("SetCallback").GetXml();
    } else if (pTestComponent == nullptr) {
        reply = UninitializedTCException();
    } else {
        pTestComponent->SetCallback(callback);
        XmlObject done;
        done.SetTag(xmldef::diagOutput);
        done.SetAttribute(xmldef::type, xmldef::setCallback);
        done.SetAttribute(xmldef::status, Translate("Success"));
        reply = done.GetXmlString();
    }
    return setCallbackResultStack.Push(reply);
}

void FreeLastSetCallbackResult() {
    setCallbackResultStack.ReleaseNewest();
}

char* ExecuteXMLCommand(const char* xml) {
    RequireText(xml, "ExecuteXMLCommand");
    const std::string command(xml);
    const std::string word = CommandWord(command);
    // The version is a constant: it waits for no command, nor for a callback that one sits in.
    if (compare_nocase(word, xmldef::getDiagVersion) == 0)
        return executeXMLCommandResultStack.Push(IsInitialized() ? kDiagVersion : UninitializedTCException());
    const CommandScope scope(AccessFor(word));
    std::string reply;
    if (!scope.Admitted())
        reply = NotAdmitted(word.empty() ? "ExecuteXMLCommand" : word).GetXml();
    else if (pTestComponent == nullptr)
        reply = UninitializedTCException();
    else
        reply = pTestComponent->ExecuteXMLCommand(command);
    return executeXMLCommandResultStack.Push(reply);
}

void FreeLastExecuteXMLCommandResult() {
    executeXMLCommandResultStack.ReleaseNewest();
}

void SetDataRepositoryProvider(DataRepository* (*provider)()) {
    setDataRepositoryProvider(provider);
}

void InitializeTCTranslator(const char* dir) {
    if (dir == nullptr) return;
    TranslatorInitialize(dir, false);
    for (const char* catalog : {"sdl", "vmlhw", "vmosi"}) TranslatorAddCatalog(catalog);
}
