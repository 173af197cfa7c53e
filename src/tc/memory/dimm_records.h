// The memory component's memory device records, as the DIMM inventory and the SPD readers walk them.
#pragma once

#include <algorithm>
#include <span>

#include "memory/mem_device.h"
#include "memory/memory_test_component.h"

/// The valid records in SMBIOS order; none without a memory component. A count beyond the table
/// is held to the table.
inline std::span<MemDevice* const> DimmRecords() {
    const MemoryTestComponent* component = GetMemoryTestComponent();
    if (component == nullptr) return {};
    const std::size_t count = std::min<std::size_t>(component->MemDeviceCount, component->pMemDevices.size());
    return {component->pMemDevices.data(), count};
}
