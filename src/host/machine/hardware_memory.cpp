// Memory: physical addresses, the memory free to the process, the firmware's error reports and
// thresholds, the resilient-memory driver's records and SPD bytes through ROM calls, as the
// current machine has them.
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "host/hardware.h"
#include "host/machine/machine.h"

using host::CurrentMachine;
using host::Machine;

namespace {

// The PAE status word of a dvmMemData record.
constexpr size_t kPaeStatusOffset = 34;

/// Copies the machine's record into the caller's, never past the caller's record: the driver's
/// layout may be longer than the one the caller knows.
template <class Record>
bool ReadRecord(Record* record, Machine::ResMemRecord kind, int cartridge, int dimm) {
    if (record == nullptr) return false;
    std::vector<uint8_t> bytes;
    if (!CurrentMachine().ReadResMemRecord(kind, cartridge, dimm, bytes)) return false;
    const size_t count = std::min(bytes.size(), sizeof(Record));
    if (count > 0) std::memcpy(record, bytes.data(), count);
    return true;
}

}  // namespace

uint64_t GetPhysicalAddressFromVirtual(const void* address) {
    return CurrentMachine().PhysicalAddress(address);
}

uint64_t dvmGetFreeMemory() {
    return CurrentMachine().FreeMemory();
}

int GetPaeEnabled(dvmMemData* data) {
    if (data == nullptr) return -1;
    // The x86-64 processor runs in long mode, which cannot be entered without PAE.
    const uint16_t enabled = 1;
    std::memcpy(data->bytes + kPaeStatusOffset, &enabled, sizeof enabled);
    return 0;
}

bool dvmWasMemoryCorrected(_CORRECTED_MEMORY_INFO* info) {
    if (info == nullptr) return false;
    std::vector<MemoryErrorCount> counts;
    if (!dvmGetMemoryErrorCounts(counts)) return false;
    const auto corrected =
        std::ranges::find_if(counts, [](const MemoryErrorCount& count) { return count.corrected > 0; });
    if (corrected == counts.end()) return false;
    const bool placed = !corrected->counterNumbering;
    info->board = placed ? corrected->board : kUnknownDimm;
    info->dimm = placed ? corrected->dimm : kUnknownDimm;
    return true;
}

bool dvmGetMemoryErrorCounts(std::vector<MemoryErrorCount>& counts) {
    std::optional<std::vector<MemoryErrorCount>> kept = CurrentMachine().MemoryErrorCounts();
    if (!kept) return false;
    counts = std::move(*kept);
    return true;
}

bool dvmVornGetEccThreshold(unsigned int* threshold) {
    if (threshold == nullptr) return false;
    const std::optional<unsigned int> value = CurrentMachine().EccThreshold();
    if (!value) return false;
    *threshold = *value;
    return true;
}

void dvmVornSetEccThreshold(unsigned int threshold) {
    CurrentMachine().SetEccThreshold(threshold);
}

bool dvmGetZelConfiguration(_RESMEM_CONFIG* record) {
    return ReadRecord(record, Machine::ResMemRecord::config, 0, 0);
}

bool dvmGetResMemStatus(_RESMEM_STATUS* record) {
    return ReadRecord(record, Machine::ResMemRecord::status, 0, 0);
}

bool dvmGetResMemCartStatus(_RESMEM_CART_STATUS* record, int cartridge) {
    return ReadRecord(record, Machine::ResMemRecord::cartridge, cartridge, 0);
}

bool dvmGetResMemDimmStatus(_RESMEM_DIMM_STATUS* record, int cartridge, int dimm) {
    return ReadRecord(record, Machine::ResMemRecord::dimm, cartridge, dimm);
}

bool dvmGetResCardAndDimmCount(int& cards, int& dimms, int& first) {
    return CurrentMachine().CardAndDimmCount(cards, dimms, first);
}

bool dvmGetResDimmConfig(int card, int dimm, _RESMEM_DIMM_CONFIG* record) {
    return ReadRecord(record, Machine::ResMemRecord::dimmConfig, card, dimm);
}

int dvmReadSingleSPDValue(_SPDTLQVALUE* request) {
    if (request == nullptr) return 0;
    const std::optional<uint8_t> value = CurrentMachine().ReadSpdByte(request->board, request->dimm, request->offset);
    if (!value) return 0;
    request->value = *value;
    return 1;
}

int dvmPutSPDValue(_SPDTLQVALUE* request) {
    if (request == nullptr) return 0;
    return CurrentMachine().WriteSpdByte(request->board, request->dimm, request->offset, request->value) ? 1 : 0;
}
