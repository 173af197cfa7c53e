// The component: its device set, its stored form and the events it sends the host.
#include "framework/test_component.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "framework/device.h"
#include "host/errors.h"

// Owns the devices, keeps them in a set ordered by what they compare as, and links tests to the
// host. Events leave as XML text through the registered callback, and its reply comes back as a
// string. The directory for written files is worked out on demand and then remembered for the
// whole process.
TestComponent::TestComponent() = default;

TestComponent::TestComponent(const TestComponent& other)
    : Persistent(other),
      mCatalogInProcess(other.mCatalogInProcess),
      mCallback(other.mCallback),
      mComponentName(other.mComponentName) {
    // A constructor that throws never reaches the destructor, so the copies made so far must be
    // deleted here before the error goes on.
    try {
        for (const Device* device : other.mDevices)
            mDevices.insert(device ? dynamic_cast<Device*>(device->CreateCopy()) : nullptr);
    } catch (...) {
        PurgeDevices();
        throw;
    }
}

TestComponent::~TestComponent() {
    PurgeDevices();
    mCallback = nullptr;
}

// One call serves both directions. Only the devices and the name are stored, so the callback must
// be registered again after loading.
void TestComponent::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Transfer(stream, dir, mDevices, mComponentName);
}

void TestComponent::PurgeDevices() {
    for (Device* device : mDevices) delete device;
    mDevices.clear();
}

Device* TestComponent::FindDevice(const std::string& name) {
    // The set compares the objects behind its pointers, so a temporary key on the stack can find a
    // device by name.
    SearchDevice key(name);
    const auto found = mDevices.find(&key);
    return found == mDevices.end() ? nullptr : *found;
}

void TestComponent::QueryAll(XmlObject& element, DeviceSet& devices) {
    for (Device* device : devices) element.AddObject(XmlObject(device->ID(false)));
}

std::string TestComponent::SendEventNotification(const std::string& text) {
    if (mCallback == nullptr) throw KelError("Event callback not registered!", "", "");
    // The reply was allocated with new[] and is owned here. It is freed on return, after its text
    // has been copied; a null reply becomes an empty string.
    const std::unique_ptr<char[]> reply(mCallback(text.c_str()));
    return reply ? reply.get() : "";
}

void TestComponent::WriteEventLog(const std::string& caption, const std::string& description) {
    XmlObject event;
    event.SetTag(xmldef::diagEvent);
    event.SetAttribute(xmldef::component, mComponentName);
    event.SetAttribute(xmldef::caption, caption);
    event.SetAttribute(xmldef::description, description);
    SendEventNotification(event.GetXmlString());
}

std::string TestComponent::diagsWriteDirectory;

std::string TestComponent::GetDiagsWriteDirectory() {
    static std::mutex cache;
    const std::lock_guard lock(cache);
    if (diagsWriteDirectory.empty()) {
        const char* variable = std::getenv("DIVOVEZIVEVOVI");
        std::string directory = variable ? variable : "";
        // One trailing slash is dropped, so "/var/log/" becomes "/var/log". An unset variable or a
        // missing path gives ".", which is remembered as well.
        if (!directory.empty() && directory.back() == '/') directory.pop_back();
        diagsWriteDirectory = !directory.empty() && FileExists(directory) ? directory : ".";
    }
    return diagsWriteDirectory;
}
