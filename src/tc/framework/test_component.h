// The component: the device set, the host's event callback and the command dispatcher.
#pragma once

#include <set>
#include <string>

#include "host/persist.h"
#include "host/xml.h"

class Device;

/// Orders pointers by the objects they point to; null pointers by address.
template <class T, class Less = std::less<T>>
struct deref_compare {
    bool operator()(const T* a, const T* b) const {
        if (a != nullptr && b != nullptr) return Less()(*a, *b);
        return std::less<const T*>()(a, b);
    }
};

using DeviceSet = std::set<Device*, deref_compare<Device>>;

/// The host's event callback: takes an event text and returns a reply allocated with new[], or null.
using EventCallback = char* (*)(const char* event);

class TestComponent : public Persistent {
public:
    TestComponent();
    TestComponent(const TestComponent& other);
    TestComponent& operator=(const TestComponent&) = delete;
    ~TestComponent() override;

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;

    virtual void Initialize() {}
    virtual void Uninitialize() {}
    /// The dispatcher: answers one command text.
    virtual std::string ExecuteXMLCommand(const std::string& text);
    virtual std::string RunTest(XmlObject& command);
    virtual std::string CancelTest(const XmlObject& command);
    virtual std::string RunDiagnosis(XmlObject& command);
    virtual void DeviceAction(XmlObject& command);
    virtual void DiagRunBegin(const XmlObject&) {}
    virtual void DiagRunEnd(const XmlObject&) {}
    virtual std::string Catalog() = 0;
    virtual std::string ID() = 0;
    virtual void QueryAll(XmlObject& element, DeviceSet& devices);

    void SetCallback(EventCallback callback) { mCallback = callback; }
    void SetComponentName(const std::string& name) { mComponentName = name; }
    std::string GetComponentName() const { return mComponentName; }
    bool CatalogInProcess() const { return mCatalogInProcess; }

    DeviceSet::iterator BeginDevices() { return mDevices.begin(); }
    DeviceSet::iterator EndDevices() { return mDevices.end(); }
    void PurgeDevices();
    Device* FindDevice(const std::string& name);

    /// Sends one event to the host and returns its reply.
    std::string SendEventNotification(const std::string& text);
    void WriteEventLog(const std::string& caption, const std::string& description);

    /// The directory for files that the component writes.
    static std::string GetDiagsWriteDirectory();
    /// Its answer once found; empty until the first call.
    static std::string diagsWriteDirectory;

private:
    bool mCatalogInProcess = false;

protected:
    DeviceSet mDevices;

private:
    EventCallback mCallback = nullptr;
    std::string mComponentName;
};

/// The process's one component; null while the host has none initialized.
extern TestComponent* pTestComponent;

/// Makes the component that Initialize creates when no state file is loaded.
TestComponent* CreateTestComponent(const std::string& text);

/// The reply of SetCallback and ExecuteXMLCommand while no component exists.
std::string UninitializedTCException();

/// The fixed version element.
inline constexpr char kDiagVersion[] = "<diagVersion>8.5.0.3625A (x86_64)</diagVersion>";
