// The chipset ECC decoder: finds the memory controller by its PCI id and hands over to its decoder;
// names the failing DIMM from the memory device records.
#include "memory/private/mem_ecc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/text.h"
#include "memory/mem_device.h"
#include "memory/private/pci_function.h"

namespace {

struct KnownController {
    uint32_t id;
    void (MemEcc::*decode)();
    bool traced = false;  // an FB-DIMM controller that answers as the host bridge
};

struct ControllerPlace {
    PciFunction where;
    std::span<const KnownController> controllers;
};

}  // namespace

MemEcc::MemEcc(MemDevice** devices, int count, TotalMemoryDevice* device)
    : mMemDevices(devices), mMemDeviceCount(count), mTotalMemoryDevice(device) {}

MemEcc::MemEcc(const MemEcc& other) : MemEcc(other.mMemDevices, other.mMemDeviceCount, other.mTotalMemoryDevice) {}

MemEcc::~MemEcc() = default;

// Most controllers answer as the host bridge; an Opteron's is the first node's address map, and an
// FB-DIMM controller may answer only at its branch device.
struct MemEcc::Controllers {
    static constexpr KnownController kHostBridge[] = {
        {ControllerId(kIntelVendor, 0x2578), &MemEcc::IsEccPresent_Intel82875},
        {ControllerId(kRccVendor, 0x0017), &MemEcc::IsEccPresent_RCC00171166},
        {ControllerId(kIntelVendor, 0x2584), &MemEcc::IsEccPresent_IntelAlderwood},
        {ControllerId(kIntelVendor, 0x2588), &MemEcc::IsEccPresent_IntelAlderwood},
        {ControllerId(kIntelVendor, 0x359E), &MemEcc::IsEccPresent_IntelTumwater},
        {ControllerId(kIntelVendor, 0x3590), &MemEcc::IsEccPresent_IntelLindenhurst},
        {ControllerId(kIntelVendor, 0x3592), &MemEcc::IsEccPresent_IntelLindenhurst},
        {kMukilteoId, &MemEcc::IsEccPresent_IntelMukilteo},
        {kBlackfordId, &MemEcc::IsEccPresent_IntelBlackford, true},
        {kGreencreekId, &MemEcc::IsEccPresent_IntelBlackford, true},
    };
    static constexpr KnownController kOpteron[] = {
        {kOpteronId, &MemEcc::IsEccPresent_AmdOpteron},
    };
    static constexpr KnownController kBranch[] = {
        {kGreencreekId, &MemEcc::IsEccPresent_IntelBlackford},
        {kBlackfordId, &MemEcc::IsEccPresent_IntelBlackford},
    };

    static constexpr ControllerPlace kPlaces[] = {
        {{0, 0x00, 0}, kHostBridge},
        {{0, 0x18, 1}, kOpteron},
        {{0, 0x10, 1}, kBranch},
    };
};

bool MemEcc::IsEccPresent() {
    mEccFound = false;
    for (const ControllerPlace& place : Controllers::kPlaces) {
        mControllerId = place.where.Id();
        dbgprintf("quenl line %d, mControllerId: %x\n", __LINE__, mControllerId);
        for (const KnownController& controller : place.controllers) {
            if (controller.id != mControllerId) continue;
            if (controller.traced) dbgprintf("quenl line %d, Found match!\n", __LINE__);
            (this->*controller.decode)();
            return mEccFound;
        }
    }
    return mEccFound;
}

bool MemEcc::KnowsController() {
    return std::ranges::any_of(Controllers::kPlaces, [](const ControllerPlace& place) {
        const uint32_t id = place.where.Id();
        return std::ranges::any_of(place.controllers, [id](const KnownController& known) { return known.id == id; });
    });
}

// Interleaved modules share their addresses, and the controller's address alone cannot tell which
// of them logged the error: then no DIMM is named, only the board they share. The record that the
// kernel's figures make stands for no module and is never named.
bool MemEcc::MatchAddress(uint64_t kilobytes) {
    std::vector<const MemDevice*> holders;
    for (const MemDevice* device : MemDeviceTable(mMemDevices, mMemDeviceCount)) {
        if (device != nullptr && device->IsModule() && device->Holds(kilobytes * kBytesPerKilobyte))
            holders.push_back(device);
    }
    if (holders.empty()) {
        dbgprintf("quenl line %d, no memory device holds the ECC error at %llu KB\n", __LINE__,
                  static_cast<unsigned long long>(kilobytes));
        mBoard = 0;
        mDimm = kUnknownDimm;
        return false;
    }
    const int board = holders.front()->bankNumber;
    const bool oneBoard =
        std::ranges::all_of(holders, [board](const MemDevice* device) { return device->bankNumber == board; });
    mBoard = oneBoard ? board : 0;
    mDimm = holders.size() == 1 ? holders.front()->moduleNumber : kUnknownDimm;
    return true;
}

bool MemEcc::MatchLocation(int board, int dimm) {
    mBoard = board;
    mDimm = dimm;
    const auto records = MemDeviceTable(mMemDevices, mMemDeviceCount);
    const bool matched = std::any_of(records.begin(), records.end(), [&](const MemDevice* device) {
        return device->bankNumber == board && device->moduleNumber == dimm;
    });
    if (!matched) dbgprintf("quenl line %d, no memory device is board %d, DIMM %d\n", __LINE__, board, dimm);
    return matched;
}
