// A device's identification, and the tests that run against it.
#include "framework/device.h"

#include <memory>

#include "framework/named_list.h"
#include "framework/test.h"
#include "host/errors.h"
#include "host/text.h"

namespace {

KelError TestNotFound(const std::string& name) {
    return KelError("Test not found", name, "");
}

}  // namespace

std::string Device::ID(bool catalog) {
    XmlObject element;
    element.SetTag(xmldef::device);
    element.AddAttribute(xmldef::name, mName);
    element.AddAttribute(xmldef::class_x, GetClassName());
    element.AddAttribute(xmldef::caption, mCaption);
    element.AddAttribute(xmldef::description, mDescription);
    try {
        // A catalog describes a device that the machine need not have, so nothing is set up.
        if (!catalog) Initialize();
        DoID(element, catalog);
        AddPropertyListToXml(element);
        AddInterfaceListToXml(element);
        std::string text = CaptionOrName(mCaption, mName);
        if (!mDescription.empty() && text.find(mDescription) == std::string::npos) text += " - " + mDescription;
        element.SetAttribute(xmldef::diagnosable, mDiagnoses.empty() ? "0" : "1");
        WriteEventLog(Translate("Device Discovered"), text);
        if (!catalog) Uninitialize();
    } catch (KelError& error) {
        // The host still gets the device, with what was found before the error and the error last.
        error.CrossReference(GetClassName(), "ID");
        element.AddObject(XmlObject(error.GetXml()));
    }
    return element.GetXmlString();
}

std::string Device::RunTest(XmlObject& command) {
    const std::string name = command.GetAttributeValue(xmldef::test, "");
    Test* test = FindTest(name);
    if (test == nullptr) {
        KelError error = TestNotFound(name);
        error.CrossReference("frontEnd", "frontEnd");
        throw error;
    }
    const std::string text = CaptionOrName(mCaption, mName) + " - " + CaptionOrName(test->GetCaption(), name);
    WriteEventLog(Translate("Test Started"), text);
    Initialize();
    std::string result = test->Run(command);
    Uninitialize();
    const XmlObject element(result);
    const std::string state = element.GetAttributeValue(xmldef::currentState, "");
    WriteEventLog(Translate("Test") + " " + Translate(state), text + ";" + element.GetContent());
    return result;
}

void Device::CancelTest(const XmlObject& command) {
    const std::string name = command.GetAttributeValue(xmldef::test, "");
    Test* test = FindTest(name);
    if (test == nullptr) throw TestNotFound(name);
    test->Cancel();
}

Test* Device::FindTest(const std::string& name) {
    return FindByName(mTests, name);
}

const Test* Device::FindTest(const std::string& name) const {
    return FindByName(mTests, name);
}

void Device::AddTest(Test* test) {
    if (test == nullptr) return;
    std::unique_ptr<Test> added(test);
    RemoveNamesake(mTests, *test);
    test->SetParameters();
    mTests.push_back(added.release());
}

void Device::AddTestAndId(Test* test, XmlObject& element) {
    AddTest(test);
    element.AddObject(XmlObject(test->GetXmlString()));
}
