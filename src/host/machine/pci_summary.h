// The PCI summary document that both kinds of machine give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct PciFunction {
    int bus;
    int device;
    int function;
    uint16_t vendorId;
    uint16_t deviceId;
};

/// <pciSummary> with one <structure> per function, in the order given: the properties vendorId
/// and deviceId as four lower-case hexadecimal digits, and bus, device and function in decimal.
std::string PciSummaryXml(const std::vector<PciFunction>& functions);

}  // namespace host
