// The I/O ports of a simulated machine: a described port reads its value and keeps what is
// written to it; any other reads all ones and takes no writes.
#pragma once

#include <cstdint>
#include <map>

#include "host/machine/simulated/simulated_subject.h"

namespace host {

class SimulatedPorts : public SimulatedSubject {
public:
    void Load(const DescriptionElement& element) override;

    uint32_t Read(uint16_t port, int width) const;
    void Write(uint16_t port, int width, uint32_t value);

private:
    /// One byte a port address; a 16-bit port takes two.
    std::map<uint32_t, uint8_t> mBytes;
};

}  // namespace host
