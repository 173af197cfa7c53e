// A diagnosis that reports what it was made to.
#include "framework/support/minimal_diagnosis.h"

// Takes its result from two stored values, which follow the base class's fields in the stream, so
// a loaded copy reports the same.
MinimalDiagnosis::MinimalDiagnosis(const std::string& name, Device* device, std::string state, unsigned int findings)
    : Stored(name, device), state(std::move(state)), findings(findings) {
    caption = "Minimal diagnosis";
}

void MinimalDiagnosis::ReadAndWrite(ptstream& stream, direction dir, unsigned int version) {
    Diagnosis::ReadAndWrite(stream, dir, version);
    Transfer(stream, dir, state, findings);
}

void MinimalDiagnosis::DoRun(XmlObject&, XmlObject& result) {
    // Numbered from 1: with 2 findings, "d" adds "d finding 1" and "d finding 2"; with 0 it adds
    // nothing.
    for (unsigned int finding = 1; finding <= findings; ++finding)
        AddInfo(result, name + " finding " + std::to_string(finding), nullptr);
    if (!state.empty()) result.SetAttribute(xmldef::currentState, state);
}

ClassRegistrar<MinimalDiagnosis> MinimalDiagnosisClassRegistrar;
