#include "host/machine/simulated/thermal_sensor.h"

namespace host {

void ThermalSensor::Read(uint8_t pointer, uint8_t* buffer, size_t count) const {
    const uint16_t word = pointer == kTemperatureRegister ? mTemperature : 0;
    for (size_t i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(i % 2 == 0 ? word >> 8 : word);
}

}  // namespace host
