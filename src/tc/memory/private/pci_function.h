// One function in PCI configuration space, its registers reached by byte offset, and the ids by
// which the memory controllers are known.
#pragma once

#include <cstdint>

#include "host/hardware.h"

/// The id register: device id in the high 16 bits, vendor id in the low 16.
constexpr int kIdRegister = 0x00;

struct PciFunction {
    int bus;
    int device;
    int function;

    uint8_t Byte(int offset) const { return dvmGetPciConfigBYTE(bus, device, function, offset); }
    uint16_t Word(int offset) const { return dvmGetPciConfigWORD(bus, device, function, offset); }
    uint32_t Dword(int offset) const { return dvmGetPciConfigDWORD(bus, device, function, offset); }
    void SetWord(int offset, uint16_t value) const { dvmSetPciConfigWORD(bus, device, function, offset, value); }
    void SetDword(int offset, uint32_t value) const { dvmSetPciConfigDWORD(bus, device, function, offset, value); }
    uint32_t Id() const { return Dword(kIdRegister); }
};

constexpr uint16_t kIntelVendor = 0x8086, kAmdVendor = 0x1022, kRccVendor = 0x1166;

/// The id register's value for a vendor's device.
constexpr uint32_t ControllerId(uint16_t vendor, uint16_t device) {
    return uint32_t{device} << 16 | vendor;
}

// The memory controllers that are looked for in more than one place.
constexpr uint32_t kBlackfordId = ControllerId(kIntelVendor, 0x25D4);
constexpr uint32_t kGreencreekId = ControllerId(kIntelVendor, 0x25F0);
constexpr uint32_t kMukilteoId = ControllerId(kIntelVendor, 0x2778);
constexpr uint32_t kOpteronId = ControllerId(kAmdVendor, 0x1101);
