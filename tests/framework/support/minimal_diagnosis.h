// A diagnosis that reports what it was made to.
#pragma once

#include <string>

#include "framework/diagnosis.h"

/// Appends its findings, one info element each, and ends in its state; an empty state sets none.
class MinimalDiagnosis : public Stored<MinimalDiagnosis, Diagnosis> {
public:
    MinimalDiagnosis(const std::string& name, Device* device, std::string state = "passed", unsigned int findings = 1);
    MinimalDiagnosis() = default;

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "MinimalDiagnosis"; }
    void DoRun(XmlObject& command, XmlObject& result) override;

    void SetCaption(const std::string& text) { caption = text; }

private:
    std::string state;
    unsigned int findings = 0;
};
