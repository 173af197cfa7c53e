// Devices: naming, copying, ownership, storing and the interface and property lists.
#include "framework/device.h"

#include <utility>

#include "framework/diagnosis.h"
#include "framework/test.h"
#include "framework/test_component.h"
#include "host/text.h"

namespace {

// Trailing digits go, so that a device's number always comes from the set it joins.
std::string Stem(const std::string& name) {
    const auto last = name.find_last_not_of("0123456789");
    return last == std::string::npos ? name : name.substr(0, last + 1);
}

// The stem with the smallest number that no device of the component bears yet; outside a
// component, or while a catalog describes a temporary device, the stem alone.
std::string UniqueName(const std::string& name) {
    std::string unique = Stem(name);
    if (pTestComponent != nullptr && !pTestComponent->CatalogInProcess()) {
        unsigned int number = 0;
        while (pTestComponent->FindDevice(unique + std::to_string(number)) != nullptr) ++number;
        unique += std::to_string(number);
    }
    if (unique != name) dbgprintf("Device name changed from %s to %s\n", name.c_str(), unique.c_str());
    return unique;
}

template <class T>
std::vector<T*> CopyAll(const std::vector<T*>& list) {
    std::vector<T*> copies;
    copies.reserve(list.size());
    for (const T* entry : list) copies.push_back(entry ? static_cast<T*>(entry->CreateCopy()) : nullptr);
    return copies;
}

}  // namespace

Device::Device(const std::string& name, bool unique)
    : mName(unique ? UniqueName(name) : name), mCaption("Device"), mDescription("Device") {}

Device::Device(const Device& other)
    : Persistent(other),
      mName(other.mName),
      mBusy(other.mBusy),
      mCaption(other.mCaption),
      mDescription(other.mDescription),
      mInterfaces(other.mInterfaces) {
    mTests = CopyAll(other.mTests);
    mDiagnoses = CopyAll(other.mDiagnoses);
}

Device& Device::operator=(const Device& other) {
    if (this == &other) return *this;
    std::vector<Test*> tests = CopyAll(other.mTests);
    std::vector<Diagnosis*> diagnoses = CopyAll(other.mDiagnoses);
    FreeList(std::exchange(mTests, std::move(tests)));
    FreeList(std::exchange(mDiagnoses, std::move(diagnoses)));
    FreeList(std::exchange(mProperties, {}));
    mCaption = other.mCaption;
    mDescription = other.mDescription;
    mName = other.mName;
    mBusy = other.mBusy;
    mClassName.clear();
    mInterfaces = other.mInterfaces;
    return *this;
}

Device::~Device() {
    FreeList(mTests);
    FreeList(mDiagnoses);
    FreeList(mProperties);
}

bool Device::operator<(const Device& other) const {
    return strnumcmp(mName.c_str(), other.mName.c_str()) < 0;
}

void Device::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Transfer(stream, dir, mName, mBusy, mCaption, mDescription, mTests, mInterfaces, mDiagnoses);
}

const char* Device::GetClassName() const {
    return mClassName.empty() ? xmldef::device : mClassName.c_str();
}

void Device::AddInterface(const std::string& name, const std::string& caption, const std::string& description,
                          const InterfaceRole& role) {
    mInterfaces.emplace_back(name, caption, description, role);
}

Property::Property(std::string name, std::string caption, std::string value)
    : mName(std::move(name)), mCaption(std::move(caption)), mValue(std::move(value)) {}

Property::~Property() = default;

void Device::AddProperty(Property* property) {
    mProperties.push_back(property);
}

void Device::AddPropertyListToXml(XmlObject& element) const {
    for (const Property* property : mProperties)
        element.AddProperty(property->GetName(), property->GetCaption(), property->GetValue(), xafNone);
}

void Device::AddInterfaceListToXml(XmlObject& element) const {
    for (const Interface& link : mInterfaces) element.AddObject(link.ToXml());
}

void Device::WriteEventLog(const std::string& title, const std::string& text) {
    if (pTestComponent != nullptr) pTestComponent->WriteEventLog(title, text);
}

ClassRegistrar<SearchDevice> SearchDeviceClassRegistrar;
