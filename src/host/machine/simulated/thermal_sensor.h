// The thermal sensor that a DIMM carries beside its SPD EEPROM, as JEDEC's JC-42.4 parts have
// it: 16-bit registers behind a one-byte register pointer, each read most significant byte
// first. It keeps the temperature register alone; every other register reads 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

class ThermalSensor {
public:
    static constexpr uint8_t kTemperatureRegister = 5;
    /// The sensor answers on the DIMM's I2C channel at the SPD EEPROM's address less this: both
    /// parts take the same three address pins behind their own device type code.
    static constexpr int kAddressBelowEeprom = 0x70;

    /// The word of the temperature register: the alarm flags in bits 15 to 13, then the
    /// temperature in sixteenths of a degree Celsius, two's complement over bits 12 to 0.
    explicit ThermalSensor(uint16_t temperature) : mTemperature(temperature) {}

    /// Reads count bytes of the register that the pointer names; a longer read repeats it.
    void Read(uint8_t pointer, uint8_t* buffer, size_t count) const;

private:
    uint16_t mTemperature;
};

}  // namespace host
