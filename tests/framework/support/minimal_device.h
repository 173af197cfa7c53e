// The minimal component's one device, with one test and one diagnosis.
#pragma once

#include <string>

#include "framework/device.h"

class MinimalDevice : public Stored<MinimalDevice, Device> {
public:
    explicit MinimalDevice(const std::string& name = "minimal");

    const char* GetRealClassName() const override { return "MinimalDevice"; }
    void DoID(XmlObject& element, bool catalog) override;
};
