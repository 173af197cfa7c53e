// A device's diagnoses: the list, and one run of them all for the runDiagnosis command.
#include "framework/device.h"

#include "framework/diagnosis.h"
#include "framework/named_list.h"
#include "framework/test_component.h"
#include "host/text.h"
#include "host/timing.h"

namespace {

// The translated caption names the device where it says %s; the translation is a message, not a
// format, so the name is put in by hand.
std::string DiagnosisCaption(const std::string& label) {
    std::string caption = Translate("Device Diagnosis for %s");
    if (const auto at = caption.find("%s"); at != std::string::npos) caption.replace(at, 2, label);
    return caption;
}

void SendProgress(const std::string& device, unsigned int percent) {
    XmlObject progress;
    progress.SetTag(xmldef::diagUpdate);
    progress.SetAttribute(xmldef::device, device);
    progress.SetAttribute(xmldef::percentComplete, percent, 10);
    pTestComponent->SendEventNotification(progress.GetXmlString());
}

}  // namespace

std::string Device::RunDiagnosis(XmlObject& command) {
    const std::string& label = CaptionOrName(mCaption, mName);
    XmlObject reply;
    reply.SetTag(xmldef::diagnosisResult);
    reply.SetAttribute(xmldef::device, mName);
    reply.SetAttribute(xmldef::caption, DiagnosisCaption(label));
    const TickTimer timer;
    bool allPassed = true;
    bool anyUnavailable = false;
    for (std::size_t i = 0; i < mDiagnoses.size(); ++i) {
        Diagnosis* diagnosis = mDiagnoses[i];
        if (diagnosis == nullptr) continue;
        const std::string text = label + " - " + CaptionOrName(diagnosis->GetCaption(), diagnosis->GetName());
        WriteEventLog(Translate("Diagnosis Started"), text);
        const XmlObject result = diagnosis->Run(command);
        const std::string state = result.GetAttributeValue(xmldef::currentState, "");
        allPassed = allPassed && state == "passed";
        anyUnavailable = anyUnavailable || state == "unavailable";
        for (const XmlObject& finding : result.Children()) reply.AddObject(finding);
        WriteEventLog(Translate("Diagnosis Finished"), text);
        if (pTestComponent != nullptr)
            SendProgress(mName, static_cast<unsigned int>((i + 1) * 100 / mDiagnoses.size()));
    }
    reply.SetAttribute(xmldef::currentState, anyUnavailable ? "unavailable" : allPassed ? "passed" : "failed");
    reply.SetAttribute(xmldef::testTime, GetElapsedTimeString(static_cast<unsigned long>(timer.GetElapsedSeconds())));
    return reply.GetXmlString();
}

Diagnosis* Device::FindDiagnosis(const std::string& name) {
    return FindByName(mDiagnoses, name);
}

const Diagnosis* Device::FindDiagnosis(const std::string& name) const {
    return FindByName(mDiagnoses, name);
}

void Device::AddDiagnosis(Diagnosis* diagnosis) {
    if (diagnosis == nullptr) return;
    RemoveNamesake(mDiagnoses, *diagnosis);
    mDiagnoses.push_back(diagnosis);
}
