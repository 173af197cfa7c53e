// Devices: named units of the machine that own their tests and diagnoses.
#pragma once

#include <string>
#include <vector>

#include "host/persist.h"
#include "host/xml.h"

class Test;
class Diagnosis;

enum InterfaceRole : int { parent = 0, child = 1, sibling = 2 };

/// A device's link to another device.
class Interface : public Stored<Interface, Persistent> {
public:
    Interface() = default;
    Interface(const std::string& name, const std::string& caption, const std::string& description, InterfaceRole role);

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "Interface"; }

    /// The <interface name caption description role/> element.
    XmlObject ToXml() const;

private:
    std::string mName;
    std::string mCaption;
    std::string mDescription;
    InterfaceRole mRole = parent;
};

/// A device's named, captioned value.
class Property {
public:
    Property(std::string name, std::string caption, std::string value);
    virtual ~Property();

    std::string GetName() const { return mName; }
    std::string GetCaption() const { return mCaption; }
    std::string GetValue() const { return mValue; }

private:
    std::string mName;
    std::string mCaption;
    std::string mValue;
};

class Device : public Persistent {
public:
    /// With unique set, trailing digits of the name go and the smallest free number is appended.
    Device(const std::string& name, bool unique);
    Device() = default;
    Device(const Device& other);
    Device& operator=(const Device& other);
    ~Device() override;

    /// Devices order by name in natural order.
    bool operator<(const Device& other) const;

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    virtual const char* GetClassName() const;
    virtual void Initialize() {}
    virtual void Uninitialize() {}
    virtual void DeviceAction(XmlObject&) {}
    virtual void DoID(XmlObject& element, bool catalog) = 0;

    const std::string& GetName() const { return mName; }
    const std::string& GetCaption() const { return mCaption; }
    const std::string& GetDescription() const { return mDescription; }
    bool IsBusy() const { return mBusy; }
    void SetBusyFlag(bool busy) { mBusy = busy; }

    void AddInterface(const std::string& name, const std::string& caption, const std::string& description,
                      const InterfaceRole& role);
    void AddProperty(Property* property);
    void AddPropertyListToXml(XmlObject& element) const;
    void AddInterfaceListToXml(XmlObject& element) const;
    void WriteEventLog(const std::string& title, const std::string& text);

    // Identification and tests.
    std::string ID(bool catalog);
    std::string RunTest(XmlObject& command);
    void CancelTest(const XmlObject& command);
    Test* FindTest(const std::string& name);
    const Test* FindTest(const std::string& name) const;
    /// Takes ownership; replaces the first test of the same name.
    void AddTest(Test* test);
    void AddTestAndId(Test* test, XmlObject& element);
    const std::vector<Test*>& Tests() const { return mTests; }

    // Diagnoses.
    std::string RunDiagnosis(XmlObject& command);
    Diagnosis* FindDiagnosis(const std::string& name);
    const Diagnosis* FindDiagnosis(const std::string& name) const;
    /// Takes ownership; replaces the first diagnosis of the same name.
    void AddDiagnosis(Diagnosis* diagnosis);

    /// Deletes every element of a copy of a list of owned pointers.
    template <class T>
    static void FreeList(std::vector<T> list) {
        for (T element : list) delete element;
        list.clear();
    }

protected:
    /// The class that the device reports in place of the generic one; copies and restored
    /// devices start without it.
    void SetClassName(const std::string& name) { mClassName = name; }

private:
    std::string mName;
    bool mBusy = false;

protected:
    // "Device" in a named device until its class sets its own; empty in the unnamed one.
    std::string mCaption;
    std::string mDescription;

private:
    std::string mClassName;
    std::vector<Test*> mTests;
    std::vector<Interface> mInterfaces;
    std::vector<Diagnosis*> mDiagnoses;
    std::vector<Property*> mProperties;
};

/// The key of a lookup by name; never enters the device set.
class SearchDevice : public Stored<SearchDevice, Device> {
public:
    explicit SearchDevice(const std::string& name) : Stored(name, false) {}
    SearchDevice() = default;

    void ReadAndWrite(ptstream&, direction, unsigned int) override {}
    const char* GetRealClassName() const override { return "SearchDevice"; }
    void DoID(XmlObject&, bool) override {}
};
