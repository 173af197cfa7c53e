#include "memory/dimm/dimm_temperature_test.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <string>

#include "framework/scope_exit.h"
#include "framework/test_component.h"
#include "host/errors.h"
#include "host/hardware.h"
#include "host/text.h"
#include "memory/dimm/dimm_walk.h"
#include "memory/mem_device.h"
#include "memory/memory_test_component.h"
#include "memory/memxml.h"
#include "memory/module_names.h"
#include "memory/total_memory_device.h"

ClassRegistrar<DimmTemperatureTest> DimmTemperatureTestClassRegistrar;

namespace {

constexpr const char* kControllerName = "TamselController";
// The controller's title for an address where nothing answered.
constexpr const char* kNoAck = "No ACK From I2C Device";

// The limits' defaults, in degrees Celsius.
constexpr int kDefaultMin = 20, kDefaultMax = 90;
// Without counts from the host the walk covers the system board and cards 0 to 31.
constexpr int kDefaultCards = 32, kSystemBoardCard = -1;

// A JC-42.4 sensor answers at its DIMM's SPD EEPROM address less 0x70; its register 5 holds the
// temperature, most significant byte first. The last argument of a read is the controller's
// mode, the one its SPD reads take too.
constexpr int kSensorBelowEeprom = 0x70;
constexpr unsigned char kTemperatureRegister = 5;
constexpr int kSensorWordBytes = 2;
constexpr int kReadMode = 1;

// Of the sensor's word, bits 15 to 13 are alarm flags, bits 12 to 4 the whole degrees in two's
// complement and bits 3 to 0 the sixteenths.
constexpr uint16_t kWholeDegreeBits = 0x1FF0;
constexpr int kFractionBits = 4;
constexpr uint16_t kSignBit = 0x0100, kSignExtension = 0xFF00;

/// The whole degrees of a sensor's word, rounded down: -0.5 reads as -1.
int WholeDegrees(uint16_t word) {
    const auto degrees = static_cast<uint16_t>((word & kWholeDegreeBits) >> kFractionBits);
    return static_cast<int16_t>((degrees & kSignBit) != 0 ? degrees | kSignExtension : degrees);
}

TamselController& SecureController() {
    Controller* found = nullptr;
    try {
        found = dvmGetControllerORB()->FindController(kControllerName);
    } catch (const std::exception&) {
        found = nullptr;
    }
    auto* controller = dynamic_cast<TamselController*>(found);
    if (controller == nullptr) {
        dbgprintf("quenl line %d, Failed to secure I2C Controller\n", __LINE__);
        throw KelError(Translate("Failed to secure I2C Controller"), "", "");
    }
    return *controller;
}

/// The word of the sensor's temperature register; nullopt when the sensor does not answer.
std::optional<uint16_t> ReadSensor(TamselController& controller, int channel, int address) {
    try {
        controller.OpenChannel(channel);
    } catch (const std::exception&) {
        dbgprintf("quenl line %d, Failed to open I2C Controller Channel\n", __LINE__);
        throw KelError(Translate("Failed to open I2C Controller Channel"), "", "");
    }
    // Given back however the read ends; a channel that will not close costs no reading.
    const ScopeExit closeChannel{[&] {
        try {
            controller.CloseChannel(channel);
        } catch (...) {
            dbgprintf("quenl line %d, Failed to close I2C Controller Channel %d\n", __LINE__, channel);
        }
    }};
    unsigned char reading[kSensorWordBytes] = {};
    unsigned char registerPointer[] = {kTemperatureRegister, 0};
    try {
        controller.Read(channel, address, reading, registerPointer, kSensorWordBytes, kReadMode);
    } catch (const KelError& error) {
        dbgprintf("quenl line %d, Failed Dimm Temp Sensor using I2C Controller\n", __LINE__);
        if (error.GetTitle() == kNoAck) return std::nullopt;
        throw KelError(Translate("Failed DIMM Temp Sensor using I2C Controller"), "", "");
    }
    return static_cast<uint16_t>(reading[0] << 8 | reading[1]);
}

}  // namespace

DimmTemperatureTest::DimmTemperatureTest() = default;

DimmTemperatureTest::DimmTemperatureTest(TotalMemoryDevice* device) : Stored(memxml::dimmTemperatureTest, device) {
    caption = Translate("DIMM Temperature Test");
    description = Translate("This test verifies the DIMM temperature is within the min and max range parameters.");
    singleThread = true;
    fieldtest = true;
}

void DimmTemperatureTest::SetParameters() {
    SetRetries(0);
    // Minimum and maximum 0 bound neither limit: any value from 0 up is taken.
    mVerifyDimmTempMin.Set(memxml::verifyDimmTempMin, Translate("DIMM Temperature Min"),
                           Translate("When a DIMM Temperature falls below this value the test will fail."), kDefaultMin,
                           0, 0);
    AddParameter(&mVerifyDimmTempMin);
    mVerifyDimmTempMax.Set(memxml::verifyDimmTempMax, Translate("DIMM Temperature Max"),
                           Translate("When a DIMM Temperature is greater than this value the test will fail."),
                           kDefaultMax, 0, 0);
    AddParameter(&mVerifyDimmTempMax);
}

bool DimmTemperatureTest::DoRun(const XmlObject&) {
    SetRetries(0);
    mpMemoryDevice = dynamic_cast<TotalMemoryDevice*>(GetDevice());
    mpMemTestComp = dynamic_cast<MemoryTestComponent*>(pTestComponent);
    if (mpMemoryDevice == nullptr || mpMemTestComp == nullptr) {
        dbgprintf("quenl line %d, mpMemoryDevice or mpMemTestComp invalid\n", __LINE__);
        throw KelError(Translate("Invalid Memory Device"), "", "");
    }
    dbgprintf("quenl line %d, mpMemoryDevice & mpMemTestComp OK\n", __LINE__);
    const bool passed = ProcessErrors();
    dbgprintf("quenl line %d, We are in test\n", __LINE__);
    SetProgress(100, 100);
    return passed;
}

bool DimmTemperatureTest::GetCardAndDimmCnt(int& cards, int& dimms, int& start) {
    return dvmGetResCardAndDimmCount(cards, dimms, start);
}

bool DimmTemperatureTest::ProcessErrors() {
    // The whole limit counts: 276 is a limit no sensor reaches.
    mMinDimmTemp = mVerifyDimmTempMin.GetValue();
    mMaxDimmTemp = mVerifyDimmTempMax.GetValue();
    dbgprintf("quenl line %d, PassArguments mMinDimmTemp=%02X, mMaxDimmTemp=%02X\n", __LINE__, mMinDimmTemp,
              mMaxDimmTemp);

    int cards = kDefaultCards, dimms = mpMemoryDevice->GetDeviceCount(), start = kSystemBoardCard;
    // The counts stand as the host leaves them, whether or not it answered.
    GetCardAndDimmCnt(cards, dimms, start);
    if (dimms == 0) cards = kDefaultCards;
    long long endCard = cards;
    if (endCard == start) ++endCard;

    TamselController& controller = SecureController();
    std::set<const MemDevice*> walked;
    int judged = 0;
    // Every module is read before the verdict, so that the output shows each one's temperature;
    // the error names the first that is out of range.
    std::optional<KelError> outOfRange;
    try {
        ForEachDimm(*mpMemoryDevice, *mpMemTestComp, start + 1LL, endCard + 1, [&](int, const MemDevice& record) {
            walked.insert(&record);
            if (CheckDimm(controller, record, outOfRange)) ++judged;
        });
    } catch (...) {
        // A module out of range is graver news than a controller that failed after it.
        if (outOfRange) throw *outOfRange;
        throw;
    }
    // The output accounts for every module, also for those on boards that the walk leaves out.
    for (int i = 0; i < std::min(mpMemoryDevice->GetDeviceCount(), MemoryTestComponent::kMaxMemDevices); ++i) {
        const MemDevice* record = mpMemTestComp->pMemDevices[i];
        if (record != nullptr && record->sizeK != 0 && walked.count(record) == 0)
            output << DimmText(*record) << Translate("not on a board that the driver counts") << "\n";
    }
    if (outOfRange) throw *outOfRange;
    if (judged == 0) throw KelError(Translate("No DIMM temperature sensor could be read"), "", "");
    return true;
}

bool DimmTemperatureTest::CheckDimm(TamselController& controller, const MemDevice& record,
                                    std::optional<KelError>& outOfRange) {
    // An empty socket. The board controller numbers its channels from 0, so any channel counts.
    if (record.sizeK == 0) return false;
    const std::string dimm = DimmText(record);
    if (record.i2cAddress == 0) {
        output << dimm << Translate("no I2C address known") << "\n";
        return false;
    }
    const int channel = record.i2cChannel;
    const int sensor = static_cast<uint8_t>(record.i2cAddress - kSensorBelowEeprom);
    dbgprintf("quenl line %d, cardnum = %d \r\n", __LINE__, record.bankNumber - 1);
    const std::optional<uint16_t> word = ReadSensor(controller, channel, sensor);
    if (!word) {
        output << dimm << Translate("no temperature sensor answered") << "\n";
        return false;
    }
    const int temperature = WholeDegrees(*word);
    const std::string reading = Translate("actual temperature") +
                                strprintf(" %02d - Bus:Address %02x:%02x", temperature,
                                          static_cast<unsigned int>(channel), static_cast<unsigned int>(sensor));
    if (temperature < mMinDimmTemp || temperature > mMaxDimmTemp) {
        const std::string range =
            Translate("expected temperature range") + strprintf(" %02d - %02d, ", mMinDimmTemp, mMaxDimmTemp);
        if (!outOfRange)
            outOfRange.emplace(Translate("Error DIMM Temperature out of range"), ": " + dimm + range + reading, "");
    }
    dbgprintf("quenl line %d, %s = %04X \n", __LINE__, (dimm + reading).c_str(),
              static_cast<unsigned int>(static_cast<uint16_t>(temperature)));
    output << dimm << reading << "\n";
    return true;
}
