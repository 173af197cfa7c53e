// The total memory device's DIMM lookups: how many memory devices there are, the board of each,
// and where one DIMM's SPD comes from.
#include "memory/memory_test_component.h"
#include "memory/total_memory_device.h"

namespace {

// A driver's record of a module that it has found.
constexpr uint32_t kModulePresent = 1;
// What GetSlotOfDimm answers for a record that does not exist: no board's number.
constexpr int kNoBoard = -1;

// A record that this device read itself is keyed by the module it came from, so that no two
// modules share a name in the identification.
void IdentifyAs(const MemDevice& device, _RESMEM_DIMM_CONFIG& record) {
    record.ulCartID = static_cast<uint32_t>(device.bankNumber);
    record.ulDimmId = static_cast<uint32_t>(device.moduleNumber);
}

}  // namespace

int TotalMemoryDevice::GetDeviceCount() {
    const MemoryTestComponent* component = GetMemoryTestComponent();
    return component != nullptr ? component->MemDeviceCount : 0;
}

int TotalMemoryDevice::GetSlotOfDimm(int index) {
    const MemoryTestComponent* component = GetMemoryTestComponent();
    if (component == nullptr || index < 0 || index >= component->MemDeviceCount) return kNoBoard;
    const MemDevice* record = component->pMemDevices[index];
    return record != nullptr ? record->bankNumber : kNoBoard;
}

bool TotalMemoryDevice::GetCardAndDimmCnt(int& cards, int& dimms, int& start) {
    return dvmGetResCardAndDimmCount(cards, dimms, start);
}

bool TotalMemoryDevice::GetDimmSPDInfo(int card, int dimm, _RESMEM_DIMM_CONFIG* record, MemDevice* device) {
    if (record == nullptr) return false;
    if (dvmIsHealthAvailable()) {
        // The driver may know a module whose SPD it has not read; the board controller reads it.
        const bool answered = dvmGetResDimmConfig(card + 1, dimm, record);
        if (answered && !(record->ulPresent == kModulePresent && record->ulValidSPD == 0)) return true;
        if (!GetDimmSpdTamsel(record, device)) return false;
        if (device != nullptr) IdentifyAs(*device, *record);
        return true;
    }
    // Without the driver only the DIMMs whose IPMI location the configuration gives are read.
    if (device == nullptr || !device->spdAvailable) return false;
    if (!GetDimmSpdIpmi(card + 1, dimm, record, device)) return false;
    IdentifyAs(*device, *record);
    return true;
}
