// The record of one memory device, and its stored form.
#include "memory/mem_device.h"

void MemDevice::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Transfer(stream, dir, dimmNumber, hasSecondRange, bankNumber, moduleNumber, moduleName, startAddr0, endAddr0,
             startAddr1, endAddr1, sizeK, sizeK2, deviceLocator, bankLocator, dimmName, memoryType, unusedText,
             sizeKText, sizeText, speedText, eccMemory, smbusAddress, i2cChannel, i2cAddress, i2cExtra, ipmiChannel,
             ipmiBus, ipmiAddress, spdAvailable);
}

bool MemDeviceObjectCmp(const MemDevice* a, const MemDevice* b) {
    return a->dimmNumber < b->dimmNumber;
}
