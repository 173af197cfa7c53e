#include "framework/diagnosis.h"

#include <exception>

#include "framework/device.h"
#include "framework/test_component.h"
#include "host/errors.h"
#include "host/text.h"
#include "host/timing.h"

namespace {

constexpr char kFrontEnd[] = "frontEnd";
constexpr char kInternalError[] = "Belvaro Diagnostics internal error";

XmlObject InternalError(const std::string& description) {
    KelError error(kInternalError, description, "");
    error.CrossReference(kFrontEnd, kFrontEnd);
    return error.MakeXmlObject();
}

// Called from a handler: the error element that the exception being handled stands for. Errors
// of the host's class are the body's own report and keep their texts; anything else is a fault
// of the body, named after the device and the diagnosis.
XmlObject CaughtError(const Device* device, const std::string& name) {
    const std::string where = device != nullptr ? device->GetName() + ", " + name : name;
    try {
        throw;
    } catch (KelError& error) {
        if (device != nullptr)
            error.CrossReference(device->GetClassName(), name);
        else
            error.CrossReference(kFrontEnd, kFrontEnd);
        return error.MakeXmlObject();
    } catch (const char* message) {
        return InternalError(where + ", " + (message != nullptr ? message : ""));
    } catch (const std::string& message) {
        return InternalError(where + ", " + message);
    } catch (const std::exception& exception) {
        return InternalError(where + ", " + exception.what());
    } catch (...) {
        return InternalError(where);
    }
}

// Without a component, the name that the caller has in its place.
std::string ComponentName(const std::string& otherwise) {
    return pTestComponent != nullptr ? pTestComponent->GetComponentName() : otherwise;
}

// The device that a child names: the one given, else the diagnosis's own.
const Device& Target(const Device* given, const Device* own) {
    const Device* target = given != nullptr ? given : own;
    if (target == nullptr) throw KelError("Device not found", "", "");
    return *target;
}

XmlObject Element(const char* tag) {
    XmlObject element;
    element.SetTag(tag);
    return element;
}

}  // namespace

Diagnosis::Diagnosis(const std::string& name, Device* device) : name(name), device(device) {}

// The device is owned elsewhere in the same file; reading takes it only once it has been read.
void Diagnosis::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Transfer(stream, dir, name, Reference(device), caption, extraText);
}

// Only the body is guarded: the result's state is the body's own unless it throws.
XmlObject Diagnosis::Run(XmlObject& command) {
    const TickTimer timer;
    XmlObject result = Element(xmldef::diagnosisResult);
    result.SetAttribute(xmldef::component, ComponentName(command.GetAttributeValue(xmldef::component, "")));
    result.SetAttribute(xmldef::device,
                        device != nullptr ? device->GetName() : command.GetAttributeValue(xmldef::device, ""));
    result.SetAttribute(xmldef::diagnosis, name);
    try {
        if (device == nullptr) throw KelError("Device not found", "", "");
        DoRun(command, result);
    } catch (...) {
        result.AddObject(CaughtError(device, name));
        result.SetAttribute(xmldef::currentState, xmldef::failed);
    }
    result.SetAttribute(xmldef::testTime, GetElapsedTimeString(static_cast<unsigned long>(timer.GetElapsedSeconds())));
    return result;
}

void Diagnosis::AddAction(XmlObject& result, const std::string& actionTag, const std::string& actionCaption,
                          Device* actionDevice, Device* subDevice) {
    XmlObject action = Element(xmldef::deviceAction);
    action.SetAttribute(xmldef::caption, actionCaption);
    action.SetAttribute(xmldef::component, ComponentName(""));
    action.SetAttribute(xmldef::device, Target(actionDevice, device).GetName());
    if (subDevice != nullptr) action.SetAttribute(xmldef::subDevice, subDevice->GetName());
    action.AddObject(Element(actionTag.c_str()));
    result.AddObject(action);
}

void Diagnosis::AddFormattedTextFile(XmlObject& result, const std::string& filename) {
    XmlObject file = Element(xmldef::formattedTextFile);
    file.SetAttribute(xmldef::filename, filename);
    result.AddObject(file);
}

void Diagnosis::AddInfo(XmlObject& result, const std::string& infoCaption, Device* infoDevice) {
    XmlObject info = Element(xmldef::info);
    info.SetAttribute(xmldef::component, ComponentName(""));
    info.SetAttribute(xmldef::device, Target(infoDevice, device).GetName());
    info.SetAttribute(xmldef::caption, infoCaption);
    result.AddObject(info);
}

void Diagnosis::AddError(XmlObject& result, const std::string& title, const std::string& text, Device* errorDevice) {
    KelError error(title, Translate(text), "");
    error.CrossReference(Target(errorDevice, device).GetClassName(), name);
    result.AddObject(error.MakeXmlObject());
    errorAdded = true;
}

void Diagnosis::AddWarning(XmlObject& result, const std::string& warningCaption, const std::string& text) {
    const KelWarning warning(Translate(warningCaption), Translate(text));
    result.AddObject(warning.MakeXmlObject());
}
