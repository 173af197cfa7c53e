// The management controller of a simulated machine. It answers the Master Write-Read request
// (network function 0x06, command 0x52) from the SPD EEPROMs on its private buses, the OEM
// request for the SPD error log (network function 0x36, command 0x07) from the EEPROMs by board
// and DIMM, and every other request with the completion code for an unknown command.
#pragma once

#include <cstdint>
#include <vector>

#include "host/machine/machine.h"
#include "host/machine/simulated/simulated_eeproms.h"

namespace host {

class SimulatedManagementController {
public:
    explicit SimulatedManagementController(SimulatedEeproms& eeproms) : mEeproms(eeproms) {}

    IpmiReply Answer(uint8_t netFn, uint8_t command, const std::vector<uint8_t>& data);

private:
    IpmiReply MasterWriteRead(const std::vector<uint8_t>& data);
    IpmiReply SpdErrorLogAccess(const std::vector<uint8_t>& data);

    SimulatedEeproms& mEeproms;
};

}  // namespace host
