// The SMBus host controller of a simulated machine: a block of byte registers at its I/O base.
// Writing the byte-read protocol starts a transaction against the EEPROM at the address
// register, with the command register as the SPD offset; the status register then reads 0x80
// and the data register the byte, or 0x90 when no device answered.
#pragma once

#include <array>
#include <cstdint>

#include "host/machine/simulated/simulated_eeproms.h"
#include "host/machine/simulated/simulated_subject.h"

namespace host {

class SimulatedSmbusController : public SimulatedSubject {
public:
    explicit SimulatedSmbusController(SimulatedEeproms& eeproms) : mEeproms(eeproms) {}

    void Load(const DescriptionElement& element) override;

    /// True for a port of the controller's register block.
    bool Decodes(uint16_t port) const;
    uint8_t Read(uint16_t port) const;
    void Write(uint16_t port, uint8_t value);

    static constexpr size_t kRegisterBytes = 0x40;

private:
    void RunTransaction(uint8_t protocol);

    SimulatedEeproms& mEeproms;
    bool mPresent = false;
    uint16_t mIoBase = 0;
    std::array<uint8_t, kRegisterBytes> mRegisters{};
};

}  // namespace host
