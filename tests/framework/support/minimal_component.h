// A component of one device, on which the frame is tested without any hardware.
#pragma once

#include <string>

#include "framework/test_component.h"

class MinimalComponent : public TestComponent {
public:
    MinimalComponent() = default;
    MinimalComponent(const MinimalComponent& other) = default;

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    void CopyFromPointer(const Persistent* other) override;
    const char* GetRealClassName() const override { return "MinimalComponent"; }
    Persistent* CreateCopy() const override { return new MinimalComponent(*this); }

    /// Describes a temporary device, leaving the device set alone.
    std::string Catalog() override;
    /// Replaces the device set with one identified device.
    std::string ID() override;

    /// Takes a device into the set as an identification would; one whose name is there
    /// already is refused and deleted.
    bool Adopt(Device* device);
    unsigned int Identifications() const { return identifications; }

private:
    unsigned int identifications = 0;
};
