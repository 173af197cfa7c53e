/*
 * Answers the platform layer's calls from the current machine, so protection tests see the
 * firmware that a case describes. Record getters build the record in the caller's buffer and fill
 * it through the dvm functions, while events and injections go straight to the simulated machine.
 * When the current machine is not a simulated one, no event is found and no injection is taken.
 */
#include "memory/support/simulated_platform_layer.h"

#include <new>
#include <optional>

#include "host/machine/simulated/simulated_machine.h"

namespace memory_test {

namespace {

/// The record in the caller's buffer, filled by read; null when the buffer cannot hold it or
/// the driver does not answer.
template <class Record, class Read>
Record* InBuffer(void* buffer, int length, Read read) {
    // Checked before the placement new below, which would otherwise write past a short buffer.
    if (buffer == nullptr || length < static_cast<int>(sizeof(Record))) return nullptr;
    // The record starts zeroed and lives in the caller's buffer, so the returned pointer lasts
    // only as long as that buffer and must not be deleted.
    Record* record = ::new (buffer) Record{};
    return read(record) ? record : nullptr;
}

host::SimulatedMachine* Simulated() {
    return dynamic_cast<host::SimulatedMachine*>(&host::CurrentMachine());
}

}  // namespace

bool SimulatedPlatformLayer::FindEKLRecord(uint16_t eventClass, uint16_t code, int, unsigned int*) {
    host::SimulatedMachine* machine = Simulated();
    return machine != nullptr && machine->HasManagementEvent(eventClass, code);
}

_RESMEM_CONFIG* SimulatedPlatformLayer::GetZELResMemConfig(void* buffer, int length) {
    return InBuffer<_RESMEM_CONFIG>(buffer, length,
                                    [](_RESMEM_CONFIG* record) { return dvmGetZelConfiguration(record); });
}

_RESMEM_STATUS* SimulatedPlatformLayer::GetZELResMemStatus(void* buffer, int length) {
    return InBuffer<_RESMEM_STATUS>(buffer, length, [](_RESMEM_STATUS* record) { return dvmGetResMemStatus(record); });
}

_RESMEM_CART_STATUS* SimulatedPlatformLayer::GetZELResMemCartStatus(uint8_t cartridge, void* buffer, int length) {
    return InBuffer<_RESMEM_CART_STATUS>(
        buffer, length, [cartridge](_RESMEM_CART_STATUS* record) { return dvmGetResMemCartStatus(record, cartridge); });
}

_RESMEM_DIMM_STATUS* SimulatedPlatformLayer::GetZELResMemDIMMStatus(uint8_t dimm, uint8_t cartridge, void* buffer,
                                                                    int length) {
    // The driver call takes the cartridge before the DIMM, the reverse of this method's
    // parameters; both are plain numbers, so the compiler would not catch a swap.
    return InBuffer<_RESMEM_DIMM_STATUS>(
        buffer, length, [=](_RESMEM_DIMM_STATUS* record) { return dvmGetResMemDimmStatus(record, cartridge, dimm); });
}

// The simulated firmware injects whatever it is asked to: its description says what follows.
int SimulatedPlatformLayer::InjectErrorsIntoDimm(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t) {
    host::SimulatedMachine* machine = Simulated();
    const std::optional<int> status = machine != nullptr ? machine->InjectMemoryErrors() : std::nullopt;
    // No simulated machine and no injection status both end as kInjectionNotTaken.
    return status.value_or(kInjectionNotTaken);
}

}  // namespace memory_test
