// The machine's memory devices as its firmware lists them, read through the host library the
// component uses: the runner shows each socket's locator beside the component's name for it,
// and tells when the figures are the kernel's rather than the firmware's.
#pragma once

#include <string>
#include <vector>

struct FirmwareMemoryDevice {
    std::string locator;
    std::string bankLocator;
    std::string size;
    std::string type;
    std::string speed;
};

/// The memory devices of the arrays that hold system memory, in the order in which the
/// component numbers its records; empty when the firmware tables cannot be read.
std::vector<FirmwareMemoryDevice> ReadFirmwareMemoryDevices();

/// True when the devices are the one that the host makes up from the kernel's figures, where
/// the firmware's tables are missing or cannot be read.
bool IsKernelReport(const std::vector<FirmwareMemoryDevice>& devices);
