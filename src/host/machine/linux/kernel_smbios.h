// A stand-in for the firmware's SMBIOS tables, made of what the kernel tells every user: the
// memory and cache sizes. It names no DIMM, and its memory device says that it is not from the
// firmware, so that nothing downstream mistakes it for a real module.
#pragma once

#include "host/machine/linux/kernel_memory.h"
#include "host/machine/machine.h"

namespace host {

/// One system memory array with one device and its address range sized by the facts, the
/// largest cache, and a system structure without a product name.
SmbiosTables BuildKernelSmbios(const KernelMemoryFacts& facts);

}  // namespace host
