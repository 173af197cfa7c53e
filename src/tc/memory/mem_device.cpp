// The record of one memory device, and its stored form.
#include "memory/mem_device.h"

#include <algorithm>
#include <string>

#include "host/hardware.h"

namespace {

bool InRange(const KilobyteRange& range, uint64_t physicalAddress) {
    return range.start * kBytesPerKilobyte <= physicalAddress && physicalAddress < range.end * kBytesPerKilobyte;
}

}  // namespace

// The stored second-range flag counts the ranges after the first, and the third range on follows
// the last field. A record of one or two ranges is stored as it always was, 0 or 1 there and
// nothing after, so that every file written before devices kept more ranges reads as it did.
void MemDevice::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    int rangesAfterFirst = hasSecondRange == 0 ? 0 : 1 + static_cast<int>(furtherRanges.size());
    Transfer(stream, dir, dimmNumber, rangesAfterFirst, bankNumber, moduleNumber, moduleName, startAddr0, endAddr0,
             startAddr1, endAddr1, sizeK, sizeK2, deviceLocator, bankLocator, dimmName, memoryType, firmwareBankLocator,
             sizeKText, sizeText, speedText, eccMemory, smbusAddress, i2cChannel, i2cAddress, i2cExtra, ipmiChannel,
             ipmiBus, ipmiAddress, spdAvailable);
    if (dir != load) {
        for (KilobyteRange& range : furtherRanges) Transfer(stream, dir, range.start, range.end);
        return;
    }
    auto& in = static_cast<iptstream&>(stream);
    if (rangesAfterFirst < 0) in.Damaged("a memory device of " + std::to_string(rangesAfterFirst) + " further ranges");
    hasSecondRange = rangesAfterFirst == 0 ? 0 : 1;
    furtherRanges.clear();
    // One range at a time, so that a damaged count ends at the file's end, not in an allocation.
    for (int n = 1; n < rangesAfterFirst; ++n) {
        KilobyteRange range;
        Transfer(stream, dir, range.start, range.end);
        furtherRanges.push_back(range);
    }
}

bool MemDeviceObjectCmp(const MemDevice* a, const MemDevice* b) {
    return a->dimmNumber < b->dimmNumber;
}

bool MemDevice::Holds(uint64_t physicalAddress) const {
    if (InRange({startAddr0, endAddr0}, physicalAddress)) return true;
    if (hasSecondRange == 0) return false;
    return InRange({startAddr1, endAddr1}, physicalAddress) ||
           std::ranges::any_of(furtherRanges,
                               [&](const KilobyteRange& range) { return InRange(range, physicalAddress); });
}

void MemDevice::AddRange(KilobyteRange range) {
    if (endAddr0 == 0) {
        startAddr0 = range.start;
        endAddr0 = range.end;
    } else if (hasSecondRange == 0) {
        startAddr1 = range.start;
        endAddr1 = range.end;
        hasSecondRange = 1;
    } else {
        furtherRanges.push_back(range);
    }
}

bool MemDevice::IsModule() const {
    return deviceLocator != kKernelMemoryLocator;
}
