// The commands that address a device by name: runTest, cancelTest, runDiagnosis and deviceAction.
#include "framework/test_component.h"

#include "framework/device.h"
#include "framework/test.h"
#include "host/errors.h"
#include "host/text.h"

namespace {

KelError DeviceNotFound(const std::string& name) {
    return KelError("Device not found", name, "");
}

KelError CrossReferenced(KelError error) {
    error.CrossReference("frontEnd", "frontEnd");
    return error;
}

// A testResult element that names what the command named.
XmlObject TestResultFor(const XmlObject& command) {
    XmlObject reply;
    reply.SetTag(xmldef::testResult);
    for (const char* name : {xmldef::device, xmldef::test, xmldef::component})
        reply.SetAttribute(name, command.GetAttributeValue(name, ""));
    return reply;
}

void AddError(XmlObject& reply, const KelError& error) {
    reply.AddObject(XmlObject(error.GetXml()));
}

}  // namespace

std::string TestComponent::RunTest(XmlObject& command) {
    const std::string deviceName = command.GetAttributeValue(xmldef::device, "");
    try {
        Device* device = FindDevice(deviceName);
        if (device == nullptr) throw CrossReferenced(DeviceNotFound(deviceName));
        return device->RunTest(command);
    } catch (const KelError& error) {
        XmlObject reply = TestResultFor(command);
        reply.SetAttribute(xmldef::currentState, xmldef::failed);
        AddError(reply, error);
        return reply.GetXmlString();
    }
}

std::string TestComponent::CancelTest(const XmlObject& command) {
    const std::string deviceName = command.GetAttributeValue(xmldef::device, "");
    Device* device = FindDevice(deviceName);
    if (device == nullptr) {
        XmlObject reply = TestResultFor(command);
        AddError(reply, DeviceNotFound(deviceName));
        return reply.GetXmlString();
    }
    // The test sees the mark at its next check; there is nothing to wait for here.
    device->CancelTest(command);
    XmlObject reply;
    reply.SetTag(xmldef::diagOutput);
    if (const Test* test = device->FindTest(command.GetAttributeValue(xmldef::test, ""))) {
        reply.SetAttribute(xmldef::loop, test->GetLoop(), 10);
        reply.SetAttribute(xmldef::recordNum, test->GetRecordNum(), 10);
    }
    reply.SetAttribute(xmldef::type, xmldef::cancelTest);
    reply.SetAttribute(xmldef::status, Translate("Success"));
    return reply.GetXmlString();
}

std::string TestComponent::RunDiagnosis(XmlObject& command) {
    const std::string deviceName = command.GetAttributeValue(xmldef::device, "");
    const std::string componentName = command.GetAttributeValue(xmldef::component, "");
    try {
        Device* device = FindDevice(deviceName);
        if (device == nullptr) throw CrossReferenced(DeviceNotFound(deviceName));
        return device->RunDiagnosis(command);
    } catch (const KelError& error) {
        XmlObject reply;
        reply.SetTag(xmldef::diagOutput);
        reply.SetAttribute(xmldef::type, xmldef::diagnosisResult);
        reply.SetAttribute(xmldef::component, componentName);
        reply.SetAttribute(xmldef::device, deviceName);
        reply.SetAttribute(xmldef::currentState, xmldef::failed);
        AddError(reply, error);
        return reply.GetXmlString();
    }
}

void TestComponent::DeviceAction(XmlObject& command) {
    if (Device* device = FindDevice(command.GetAttributeValue(xmldef::device, ""))) device->DeviceAction(command);
}
