// Where the tables place the system's memory: in the memory devices of the arrays whose use is
// system memory. The memory component counts the machine's memory, and names its modules, by
// this rule alone, so tables that give no such device with a size leave it with no memory at all.
#pragma once

#include <span>

#include "host/smbios/smbios_structure.h"

namespace host::smbios {

/// True when a memory device with a size lies in a physical memory array whose use is system
/// memory, as its array handle names that array.
bool PlacesSystemMemory(std::span<const Structure> structures);

}  // namespace host::smbios
