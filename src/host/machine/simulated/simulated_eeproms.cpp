/*
 * Turns each <eeprom> element into one SpdEeprom and enters a pointer to it in a separate map for
 * each road by which it answers. Load checks the element, builds the part, places it and refuses
 * one that no road reaches; PlaceSensor does the same for a thermal sensor, at an address derived
 * from the EEPROM's. The lookup methods only search those maps, so they find a part once its
 * element has been loaded and give null for a place that none has claimed.
 */
#include "host/machine/simulated/simulated_eeproms.h"

#include "host/machine/files.h"
#include "host/text.h"

namespace host {

namespace {

constexpr uint64_t kMaxByte = 0xFF;
constexpr uint64_t kMaxIpmiChannel = 0xF, kMaxIpmiBus = 0x7;  // the request packs them in 4 and 3 bits
constexpr uint64_t kMaxSensorWord = 0xFFFF;

std::vector<uint8_t> Image(const DescriptionElement& element) {
    // Equal answers mean that both were given or neither, so this one test refuses both cases.
    if (element.Has("image") == element.Has("data")) element.Fail("give the SPD as one of image and data");
    if (element.Has("data")) return element.HexBytes("data", SpdEeprom::kBytes);
    const std::string file = element.Path("image");
    const WholeFile image = ReadRegularFile(file, SpdEeprom::kBytes);
    if (!image.bytes) element.FailAttribute("image", file + ": " + image.problem);
    // The limit given to the read bounds a file from above, so this test is what catches a shorter
    // one. Short data is accepted, a short image is not.
    if (image.bytes->size() != SpdEeprom::kBytes)
        element.FailAttribute("image", strprintf("%s: %zu bytes, not the %zu bytes of an SPD image", file.c_str(),
                                                 image.bytes->size(), SpdEeprom::kBytes));
    return *image.bytes;
}

template <class Key, class Part>
void Place(const DescriptionElement& element, std::map<Key, Part*>& places, const Key& key, Part* part,
           const char* road) {
    // emplace leaves an entry that is already there as it was and reports false, so a second part
    // at a place is refused and never takes over from the first.
    if (!places.emplace(key, part).second) element.Fail(std::string("two EEPROMs answer at one place ") + road);
}

template <class Key, class Part>
Part* Find(const std::map<Key, Part*>& places, const Key& key) {
    const auto found = places.find(key);
    return found == places.end() ? nullptr : found->second;
}

int Byte(const DescriptionElement& element, const char* name, uint64_t max = kMaxByte) {
    return static_cast<int>(element.Number(name, max));
}

}  // namespace

void SimulatedEeproms::Load(const DescriptionElement& element) {
    element.AllowAttributes({"board", "dimm", "i2cChannel", "i2cAddress", "ipmiChannel", "ipmiBus", "ipmiAddress",
                             "smbusAddress", "image", "data", "writeProtected", "thermalSensor"});
    element.AllowNoChildren();
    SpdEeprom* eeprom = &mEeproms.emplace_back(Image(element), element.Flag("writeProtected", false));
    bool reachable = false;
    if (element.HasGroup({"board", "dimm"})) {
        Place(element, mByDimm, {Byte(element, "board"), Byte(element, "dimm")}, eeprom, "by board and DIMM");
        reachable = true;
    }
    if (element.HasGroup({"i2cChannel", "i2cAddress"})) {
        Place(element, mByI2c, {Byte(element, "i2cChannel"), Byte(element, "i2cAddress")}, eeprom, "on I2C");
        reachable = true;
    }
    // Comes after the I2C group has been checked, so that PlaceSensor need only ask for the
    // channel. It leaves reachable alone: an element with a sensor must have an I2C place, which
    // has set it already.
    if (element.Has("thermalSensor")) PlaceSensor(element);
    if (element.HasGroup({"ipmiChannel", "ipmiBus", "ipmiAddress"})) {
        const IpmiPlace place{Byte(element, "ipmiChannel", kMaxIpmiChannel), Byte(element, "ipmiBus", kMaxIpmiBus),
                              Byte(element, "ipmiAddress")};
        Place(element, mByIpmi, place, eeprom, "on the management controller's buses");
        reachable = true;
    }
    if (element.Has("smbusAddress")) {
        Place(element, mBySmbus, Byte(element, "smbusAddress"), eeprom, "on the SMBus");
        reachable = true;
    }
    if (!reachable) element.Fail("the EEPROM answers nowhere: give its board and DIMM, or a bus address");
}

void SimulatedEeproms::PlaceSensor(const DescriptionElement& element) {
    if (!element.Has("i2cChannel"))
        element.FailAttribute("thermalSensor", "the sensor answers behind the board controller: give the I2C place");
    // Reckoned as a signed int so that too low an address shows as negative instead of wrapping:
    // 0xA0 less 0x70 gives 0x30, while 0x50 gives -0x20 and is refused below.
    const int address = Byte(element, "i2cAddress") - ThermalSensor::kAddressBelowEeprom;
    if (address < 0) element.FailAttribute("i2cAddress", "leaves no address for the thermal sensor");
    ThermalSensor* sensor =
        &mSensors.emplace_back(static_cast<uint16_t>(element.Number("thermalSensor", kMaxSensorWord)));
    // Sensors have a map of their own, so a sensor and an EEPROM never clash here; OnI2c does not
    // find the sensor, and SensorOnI2c does not find the EEPROM.
    Place(element, mSensorsByI2c, {Byte(element, "i2cChannel"), address}, sensor, "with their thermal sensors");
}

SpdEeprom* SimulatedEeproms::AtDimm(int board, int dimm) {
    return Find(mByDimm, Dimm{board, dimm});
}

SpdEeprom* SimulatedEeproms::OnI2c(int channel, int address) {
    return Find(mByI2c, I2cPlace{channel, address});
}

SpdEeprom* SimulatedEeproms::OnIpmiBus(int channel, int bus, int address) {
    return Find(mByIpmi, IpmiPlace{channel, bus, address});
}

SpdEeprom* SimulatedEeproms::OnSmbus(int address) {
    return Find(mBySmbus, address);
}

ThermalSensor* SimulatedEeproms::SensorOnI2c(int channel, int address) {
    return Find(mSensorsByI2c, I2cPlace{channel, address});
}

}  // namespace host
