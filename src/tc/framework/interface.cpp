// A device's links to other devices.
#include "framework/device.h"

Interface::Interface(const std::string& name, const std::string& caption, const std::string& description,
                     InterfaceRole role)
    : mName(name), mCaption(caption), mDescription(description), mRole(role) {}

void Interface::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    // The role is stored as the 4-byte integer of its enumeration.
    int role = mRole;
    Transfer(stream, dir, mName, mCaption, mDescription, role);
    mRole = static_cast<InterfaceRole>(role);
}

XmlObject Interface::ToXml() const {
    XmlObject element;
    element.SetTag(xmldef::interface_x);
    element.AddAttribute(xmldef::name, mName);
    element.AddAttribute(xmldef::caption, mCaption);
    element.AddAttribute(xmldef::description, mDescription);
    static constexpr const char* kRoles[] = {xmldef::parent, xmldef::child, xmldef::sibling};
    // Any other value, which a cast or a stored file can give, is listed without a role.
    if (mRole >= parent && mRole <= sibling) element.AddAttribute(xmldef::role, kRoles[mRole]);
    return element;
}

ClassRegistrar<Interface> InterfaceClassRegistrar;
