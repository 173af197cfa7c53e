// One function in PCI configuration space, its registers reached by byte offset.
#pragma once

#include <cstdint>

#include "host/hardware.h"

struct PciFunction {
    int bus;
    int device;
    int function;

    uint8_t Byte(int offset) const { return dvmGetPciConfigBYTE(bus, device, function, offset); }
    uint16_t Word(int offset) const { return dvmGetPciConfigWORD(bus, device, function, offset); }
    uint32_t Dword(int offset) const { return dvmGetPciConfigDWORD(bus, device, function, offset); }
    void SetWord(int offset, uint16_t value) const { dvmSetPciConfigWORD(bus, device, function, offset, value); }
    void SetDword(int offset, uint32_t value) const { dvmSetPciConfigDWORD(bus, device, function, offset, value); }
};
