// The base of a device's diagnoses: a named analysis whose run yields one result element.
#pragma once

#include <string>

#include "host/persist.h"
#include "host/xml.h"

class Device;

class Diagnosis : public Persistent {
public:
    Diagnosis(const std::string& name, Device* device);
    Diagnosis() = default;

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    /// The body: appends findings to result and sets its currentState.
    virtual void DoRun(XmlObject& command, XmlObject& result) = 0;

    const std::string& GetName() const { return name; }
    const std::string& GetCaption() const { return caption; }
    Device* GetDevice() { return device; }

    /// The result element of one run; never lets an exception of the body escape.
    XmlObject Run(XmlObject& command);

    // Children that a body appends to its result; a null device stands for the diagnosis's own.
    void AddAction(XmlObject& result, const std::string& actionTag, const std::string& caption, Device* device,
                   Device* subDevice);
    void AddFormattedTextFile(XmlObject& result, const std::string& filename);
    void AddInfo(XmlObject& result, const std::string& caption, Device* device);
    void AddError(XmlObject& result, const std::string& title, const std::string& text, Device* device);
    void AddWarning(XmlObject& result, const std::string& caption, const std::string& text);

protected:
    std::string name;
    Device* device = nullptr;
    std::string caption;
    std::string extraText;
    bool errorAdded = false;
};
