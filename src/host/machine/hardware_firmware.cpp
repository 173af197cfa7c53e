// Modes, firmware tables, identity, firmware variables and reboot, as the current machine has them.
#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/hardware.h"
#include "host/machine/machine.h"
#include "host/text.h"
#include "host/xml.h"

using host::CurrentMachine;

int dvmIsFactory() {
    return CurrentMachine().IsFactory() ? 1 : 0;
}
int dvmIsDiagsCD() {
    return CurrentMachine().IsDiagsCD() ? 1 : 0;
}
int dvmIsOnline() {
    return CurrentMachine().IsOnline() ? 1 : 0;
}
int dvmIsSurveyOnly() {
    return CurrentMachine().IsSurveyOnly() ? 1 : 0;
}
bool dvmIsHealthAvailable() {
    return CurrentMachine().IsHealthAvailable();
}
bool dvmIsIpmiAvailable() {
    return CurrentMachine().IsIpmiAvailable();
}

std::string dvmGetSmbiosInfo() {
    return CurrentMachine().SmbiosXml();
}

XmlObject dvmGetSysConfXml() {
    const std::string text = CurrentMachine().SysConfXml();
    return text.empty() ? XmlObject() : XmlObject(text);
}

std::string dvmGetResilientMemoryInfo() {
    return CurrentMachine().ResilientMemoryXml();
}

uint16_t dvmGetMachineId() {
    const std::optional<uint16_t> id = CurrentMachine().MachineId();
    if (!id) throw std::runtime_error("The machine has no machine id.");
    return *id;
}

std::string dvmGetProductName() {
    std::optional<std::string> name = CurrentMachine().ProductName();
    if (!name) throw std::runtime_error("The machine has no product name.");
    return std::move(*name);
}

std::string dvmGetMachineOrProductId() {
    host::Machine& machine = CurrentMachine();
    if (const std::optional<uint16_t> id = machine.MachineId()) return strprintf("%X", *id);
    if (std::optional<std::string> name = machine.ProductName()) return std::move(*name);
    // The key that the configuration lookups fall back to when the machine has no identity.
    return "0";
}

bool getEv(char* name, char* buffer, int* length) {
    if (name == nullptr || length == nullptr || *length < 0 || (buffer == nullptr && *length > 0)) return false;
    const std::optional<std::vector<uint8_t>> value = CurrentMachine().GetVariable(name);
    if (!value) return false;
    // A variable longer than the buffer gives its first bytes; the length says how many.
    const size_t count = std::min(value->size(), static_cast<size_t>(*length));
    if (count > 0) std::memcpy(buffer, value->data(), count);
    *length = static_cast<int>(count);
    return true;
}

bool setEv(const char* name, const char* data, int* length) {
    if (name == nullptr || length == nullptr || *length < 0 || (data == nullptr && *length > 0)) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    // A length of 0 writes an empty value, which leaves the variable without content.
    const std::vector<uint8_t> value(bytes, bytes + *length);
    return CurrentMachine().SetVariable(name, value);
}

void dvmReboot() {
    CurrentMachine().Reboot();
}
