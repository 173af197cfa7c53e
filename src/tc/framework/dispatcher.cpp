// The command dispatcher: one XML command in, one reply out, and every error as a reply.
#include "framework/test_component.h"

#include "framework/scope_exit.h"
#include "host/errors.h"
#include "host/hardware.h"
#include "host/text.h"
#include "quenlar/quenlar.h"

namespace {

// A handler gets the command and the component name that a failure is logged under.
using Handler = std::string (*)(TestComponent& component, XmlObject& command, std::string& componentName);

struct Command {
    const char* word;
    Handler handle;
};

bool IsCommand(const XmlObject& command, const char* word) {
    return compare_nocase(command.GetTag(), word) == 0;
}

// The result's own state decides, not a word anywhere in it: the output of a run that passed, or
// was canceled, may quote what an earlier try met.
bool RanToFailure(const std::string& result) {
    return XmlObject(result).GetAttributeValue(xmldef::currentState, "") == xmldef::failed;
}

}  // namespace

std::string TestComponent::ExecuteXMLCommand(const std::string& text) {
    // Tried in this order; a word matches the whole tag, without regard to case.
    static constexpr Command kCommands[] = {
        {xmldef::catalog,
         [](TestComponent& component, XmlObject&, std::string&) {
             component.mCatalogInProcess = true;
             const ScopeExit catalogEnds{[&] { component.mCatalogInProcess = false; }};
             component.WriteEventLog(Translate("Building Catalog"), "");
             return component.Catalog();
         }},
        {xmldef::id,
         [](TestComponent& component, XmlObject&, std::string&) {
             component.WriteEventLog(Translate("Device Discovery Started"), "");
             dvmBeginIdentification();
             return component.ID();
         }},
        {xmldef::runTest,
         [](TestComponent& component, XmlObject& command, std::string& componentName) {
             std::string reply = component.RunTest(command);
             if (RanToFailure(reply)) CreateTestComponentFailureLogFile(componentName);
             return reply;
         }},
        {xmldef::cancelTest,
         [](TestComponent& component, XmlObject& command, std::string&) { return component.CancelTest(command); }},
        {xmldef::runDiagnosis,
         [](TestComponent& component, XmlObject& command, std::string&) { return component.RunDiagnosis(command); }},
        {xmldef::deviceAction,
         [](TestComponent& component, XmlObject& command, std::string&) {
             component.DeviceAction(command);
             return std::string();
         }},
        {xmldef::getDiagVersion, [](TestComponent&, XmlObject&, std::string&) { return std::string(kDiagVersion); }},
        {xmldef::diagRunBegin,
         [](TestComponent& component, XmlObject& command, std::string&) {
             if (const XmlObject* run = command.FindFirstMatch("diagRun", "")) component.DiagRunBegin(*run);
             return std::string();
         }},
        {xmldef::diagRunEnd,
         [](TestComponent& component, XmlObject& command, std::string&) {
             if (const XmlObject* run = command.FindFirstMatch("diagRun", "")) component.DiagRunEnd(*run);
             return std::string();
         }},
    };

    // A text that is not XML, and an error that cannot be reported, leave to the host.
    XmlObject command(text);
    std::string componentName = command.GetAttributeValue(xmldef::component, "");
    try {
        for (const Command& known : kCommands)
            if (IsCommand(command, known.word)) return known.handle(*this, command, componentName);
        throw KelError("Invalid Command", command.GetTag(), "");
    } catch (const KelError& error) {
        const XmlObject element(error.GetXml());
        WriteEventLog(Translate("Error"), element.GetAttributeValue(xmldef::errorCode, "") + " - " +
                                              element.GetAttributeValue(xmldef::key, "") + ";" + element.GetContent());
        CreateTestComponentFailureLogFile(componentName);
        return element.GetXmlString();
    }
}
