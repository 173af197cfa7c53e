// The record of one memory device, and its stored form.
#include "memory/mem_device.h"

#include "host/hardware.h"

namespace {

// Ranges are kept in kilobytes, start inclusive, end exclusive.
bool InRange(uint64_t startK, uint64_t endK, uint64_t physicalAddress) {
    return startK * kBytesPerKilobyte <= physicalAddress && physicalAddress < endK * kBytesPerKilobyte;
}

}  // namespace

void MemDevice::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Transfer(stream, dir, dimmNumber, hasSecondRange, bankNumber, moduleNumber, moduleName, startAddr0, endAddr0,
             startAddr1, endAddr1, sizeK, sizeK2, deviceLocator, bankLocator, dimmName, memoryType, firmwareBankLocator,
             sizeKText, sizeText, speedText, eccMemory, smbusAddress, i2cChannel, i2cAddress, i2cExtra, ipmiChannel,
             ipmiBus, ipmiAddress, spdAvailable);
}

bool MemDeviceObjectCmp(const MemDevice* a, const MemDevice* b) {
    return a->dimmNumber < b->dimmNumber;
}

bool MemDevice::Holds(uint64_t physicalAddress) const {
    return InRange(startAddr0, endAddr0, physicalAddress) ||
           (hasSecondRange != 0 && InRange(startAddr1, endAddr1, physicalAddress));
}

bool MemDevice::IsModule() const {
    return deviceLocator != kKernelMemoryLocator;
}
