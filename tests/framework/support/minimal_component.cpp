// A component of one device, on which the frame is tested without any hardware.
#include "framework/support/minimal_component.h"

#include "framework/support/minimal_device.h"

// Keeps a device set that ID rebuilds and Catalog leaves alone, with a count of identifications
// that is carried through both streaming and CopyFromPointer. The base class's fields go through
// the stream before the count, in the same order for both directions.
void MinimalComponent::ReadAndWrite(ptstream& stream, direction dir, unsigned int version) {
    TestComponent::ReadAndWrite(stream, dir, version);
    Transfer(stream, dir, identifications);
}

void MinimalComponent::CopyFromPointer(const Persistent* other) {
    const auto* source = dynamic_cast<const MinimalComponent*>(other);
    // This comes before the purge: copying from itself would otherwise empty the very set it is
    // about to read.
    if (source == nullptr || source == this) return;
    PurgeDevices();
    for (const Device* device : source->mDevices) mDevices.insert(static_cast<Device*>(device->CreateCopy()));
    SetComponentName(source->GetComponentName());
    identifications = source->identifications;
}

std::string MinimalComponent::Catalog() {
    MinimalDevice device;
    XmlObject reply;
    reply.SetTag(xmldef::catResult);
    reply.AddObject(XmlObject(device.ID(true)));
    return reply.GetXmlString();
}

std::string MinimalComponent::ID() {
    PurgeDevices();
    auto* device = new MinimalDevice;
    mDevices.insert(device);
    ++identifications;
    XmlObject reply;
    reply.SetTag(xmldef::idResult);
    reply.AddObject(XmlObject(device->ID(false)));
    return reply.GetXmlString();
}

bool MinimalComponent::Adopt(Device* device) {
    if (mDevices.insert(device).second) return true;
    // The set did not take ownership, so the pointer is dead for the caller once this returns
    // false.
    delete device;
    return false;
}

TestComponent* CreateTestComponent(const std::string&) {
    return new MinimalComponent;
}

ClassRegistrar<MinimalComponent> MinimalComponentClassRegistrar;
