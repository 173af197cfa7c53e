// The chipset ECC decoder: finds the memory controller by its PCI id and hands over to its decoder;
// names the failing DIMM from the memory device records.
#include "memory/private/mem_ecc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/text.h"
#include "memory/mem_device.h"
#include "memory/private/pci_function.h"

namespace {

constexpr uint16_t kIntel = 0x8086, kAmd = 0x1022, kRcc = 0x1166;
constexpr int kIdRegister = 0x00;

/// The id register's value: device id in the high 16 bits, vendor id in the low 16.
constexpr uint32_t ControllerId(uint16_t vendor, uint16_t device) {
    return uint32_t{device} << 16 | vendor;
}

std::span<MemDevice* const> Records(MemDevice** devices, int count) {
    if (devices == nullptr || count <= 0) return {};
    return {devices, static_cast<std::size_t>(count)};
}

bool Holds(const MemDevice& device, uint64_t kilobytes) {
    return (device.startAddr0 <= kilobytes && kilobytes < device.endAddr0) ||
           (device.hasSecondRange != 0 && device.startAddr1 <= kilobytes && kilobytes < device.endAddr1);
}

}  // namespace

MemEcc::MemEcc(MemDevice** devices, int count, TotalMemoryDevice* device)
    : mMemDevices(devices), mMemDeviceCount(count), mTotalMemoryDevice(device) {}

MemEcc::MemEcc(const MemEcc& other) : MemEcc(other.mMemDevices, other.mMemDeviceCount, other.mTotalMemoryDevice) {}

MemEcc::~MemEcc() = default;

bool MemEcc::IsEccPresent() {
    struct Controller {
        uint32_t id;
        void (MemEcc::*decode)();
        bool traced = false;  // an FB-DIMM controller that answers as the host bridge
    };
    static constexpr Controller kHostBridgeControllers[] = {
        {ControllerId(kIntel, 0x2578), &MemEcc::IsEccPresent_Intel82875},
        {ControllerId(kRcc, 0x0017), &MemEcc::IsEccPresent_RCC00171166},
        {ControllerId(kIntel, 0x2584), &MemEcc::IsEccPresent_IntelAlderwood},
        {ControllerId(kIntel, 0x2588), &MemEcc::IsEccPresent_IntelAlderwood},
        {ControllerId(kIntel, 0x359E), &MemEcc::IsEccPresent_IntelTumwater},
        {ControllerId(kIntel, 0x3590), &MemEcc::IsEccPresent_IntelLindenhurst},
        {ControllerId(kIntel, 0x3592), &MemEcc::IsEccPresent_IntelLindenhurst},
        {ControllerId(kIntel, 0x2778), &MemEcc::IsEccPresent_IntelMukilteo},
        {ControllerId(kIntel, 0x25D4), &MemEcc::IsEccPresent_IntelBlackford, true},
        {ControllerId(kIntel, 0x25F0), &MemEcc::IsEccPresent_IntelBlackford, true},
    };
    static constexpr Controller kOpteronControllers[] = {
        {ControllerId(kAmd, 0x1101), &MemEcc::IsEccPresent_AmdOpteron},
    };
    static constexpr Controller kBranchControllers[] = {
        {ControllerId(kIntel, 0x25F0), &MemEcc::IsEccPresent_IntelBlackford},
        {ControllerId(kIntel, 0x25D4), &MemEcc::IsEccPresent_IntelBlackford},
    };
    // Most controllers answer as the host bridge; an Opteron's is the first node's address map,
    // and an FB-DIMM controller may answer only at its branch device.
    static constexpr struct {
        PciFunction where;
        std::span<const Controller> controllers;
    } kPlaces[] = {
        {{0, 0x00, 0}, kHostBridgeControllers},
        {{0, 0x18, 1}, kOpteronControllers},
        {{0, 0x10, 1}, kBranchControllers},
    };

    mEccFound = false;
    for (const auto& place : kPlaces) {
        mControllerId = place.where.Dword(kIdRegister);
        dbgprintf("quenl line %d, mControllerId: %x\n", __LINE__, mControllerId);
        for (const Controller& controller : place.controllers) {
            if (controller.id != mControllerId) continue;
            if (controller.traced) dbgprintf("quenl line %d, Found match!\n", __LINE__);
            (this->*controller.decode)();
            return mEccFound;
        }
    }
    return mEccFound;
}

bool MemEcc::MatchAddress(uint64_t kilobytes) {
    for (const MemDevice* device : Records(mMemDevices, mMemDeviceCount)) {
        if (!Holds(*device, kilobytes)) continue;
        mBoard = device->bankNumber;
        mDimm = device->moduleNumber;
        return true;
    }
    dbgprintf("quenl line %d, no memory device holds the ECC error at %llu KB\n", __LINE__,
              static_cast<unsigned long long>(kilobytes));
    mBoard = 0;
    mDimm = kUnknownDimm;
    return false;
}

bool MemEcc::MatchLocation(int board, int dimm) {
    mBoard = board;
    mDimm = dimm;
    const auto records = Records(mMemDevices, mMemDeviceCount);
    const bool matched = std::any_of(records.begin(), records.end(), [&](const MemDevice* device) {
        return device->bankNumber == board && device->moduleNumber == dimm;
    });
    if (!matched) dbgprintf("quenl line %d, no memory device is board %d, DIMM %d\n", __LINE__, board, dimm);
    return matched;
}
