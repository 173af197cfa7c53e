// Typed test parameters: their declaration in the catalog and their value for one run.
#pragma once

#include <string>
#include <vector>

#include "host/persist.h"
#include "host/xml.h"

class Parameter : public Persistent {
public:
    Parameter() = default;
    Parameter(std::string name, std::string caption, std::string description);

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    /// The <parameter name caption description type defaultValue/> element.
    virtual XmlObject ToXml();
    /// Sets the value for the coming run from a command text; a FrontendError refuses it.
    virtual void SetValue(std::string text) = 0;
    virtual void Set(std::string name, std::string caption, std::string description);
    virtual std::string GetDefaultValue() = 0;
    virtual std::string GetType() = 0;

    std::string GetName() const { return name; }
    std::string GetCaption() const { return caption; }
    std::string GetDescription() const { return description; }
    void SetName(std::string text) { name = std::move(text); }
    void SetCaption(std::string text) { caption = std::move(text); }
    void SetDescription(std::string text) { description = std::move(text); }

protected:
    std::string name;
    std::string caption;
    std::string description;
};

class BooleanParameter : public Stored<BooleanParameter, Parameter> {
public:
    BooleanParameter() = default;
    BooleanParameter(std::string name, std::string caption, std::string description, bool defaultValue);

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "BooleanParameter"; }
    void SetValue(std::string text) override;
    std::string GetDefaultValue() override { return defaultValue ? "1" : "0"; }
    std::string GetType() override;

    using Parameter::Set;
    void Set(std::string name, std::string caption, std::string description, bool defaultValue);
    void SetDefaultValue(bool value) { defaultValue = value; }
    bool GetValue() const { return value; }

private:
    bool defaultValue = false;
    bool value = false;
};

/// One named, captioned choice of an enumeration.
class EnumOption : public Stored<EnumOption, Persistent> {
public:
    EnumOption() = default;
    EnumOption(std::string name, std::string caption, std::string description);

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "EnumOption"; }

    std::string name;
    std::string caption;
    std::string description;
};

class EnumerationParameter : public Stored<EnumerationParameter, Parameter> {
public:
    EnumerationParameter() = default;
    EnumerationParameter(std::string name, std::string caption, std::string description, std::string defaultValue);

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "EnumerationParameter"; }
    XmlObject ToXml() override;
    void SetValue(std::string text) override;
    std::string GetDefaultValue() override { return defaultValue; }
    std::string GetType() override;

    using Parameter::Set;
    void Set(std::string name, std::string caption, std::string description, std::string defaultValue);
    void AddOption(std::string name, std::string caption, std::string description);
    void SetDefaultValue(std::string text) { defaultValue = std::move(text); }
    std::string GetValue() const { return value; }

private:
    std::string value;
    std::string defaultValue;
    std::vector<EnumOption> options;
};
