// The SPD EEPROMs of a simulated machine's DIMMs, and where each one answers: to ROM calls and
// the resilient-memory driver by board and DIMM, behind the memory board controller by I2C
// channel and address, on the management controller's private buses, and on the SMBus. One
// EEPROM reached by two roads is one part: what is written through one reads back through the
// other. Behind the board controller a DIMM's thermal sensor may answer beside its EEPROM.
#pragma once

#include <deque>
#include <map>
#include <tuple>

#include "host/machine/simulated/simulated_subject.h"
#include "host/machine/simulated/spd_eeprom.h"
#include "host/machine/simulated/thermal_sensor.h"

namespace host {

class SimulatedEeproms : public SimulatedSubject {
public:
    void Load(const DescriptionElement& element) override;

    // Each is null when no EEPROM answers there.
    SpdEeprom* AtDimm(int board, int dimm);
    SpdEeprom* OnI2c(int channel, int address);
    SpdEeprom* OnIpmiBus(int channel, int bus, int address);
    SpdEeprom* OnSmbus(int address);
    ThermalSensor* SensorOnI2c(int channel, int address);

private:
    /// The thermal sensor beside the EEPROM that the element describes.
    void PlaceSensor(const DescriptionElement& element);

    using Dimm = std::pair<int, int>;             // board (0 the system board), DIMM from 1
    using I2cPlace = std::pair<int, int>;         // channel, address
    using IpmiPlace = std::tuple<int, int, int>;  // channel, private bus, address

    std::deque<SpdEeprom> mEeproms;  // a deque, so that the places' pointers stay valid
    std::map<Dimm, SpdEeprom*> mByDimm;
    std::map<I2cPlace, SpdEeprom*> mByI2c;
    std::map<IpmiPlace, SpdEeprom*> mByIpmi;
    std::map<int, SpdEeprom*> mBySmbus;
    std::deque<ThermalSensor> mSensors;
    std::map<I2cPlace, ThermalSensor*> mSensorsByI2c;
};

}  // namespace host
