/*
 * Plays an I2C controller set up from its description element. Load fixes the channel count and
 * the scan chain bits; Open, Read and Close then keep the set of open channels and raise a
 * KelError for a call out of order. Before Load there are no channels, so all three refuse any
 * number.
 */
#include "host/machine/simulated/simulated_board_controller.h"

#include "host/errors.h"
#include "host/text.h"

namespace host {

namespace {

constexpr uint64_t kMaxChannels = 16;
constexpr uint64_t kScanChainBits = 0xFFFF;

}  // namespace

void SimulatedBoardController::Load(const DescriptionElement& element) {
    if (mPresent) element.Fail("a machine has one memory board controller");
    element.AllowAttributes({"channels", "scanChain"});
    element.AllowNoChildren();
    mPresent = true;
    mChannels = static_cast<int>(element.Number("channels", kMaxChannels));
    // Left out, the attribute gives 0, which reports neither board as missing.
    mScanChainBits = static_cast<uint16_t>(element.Number("scanChain", kScanChainBits, 0));
}

void SimulatedBoardController::RequireChannel(int channel) const {
    if (channel < 0 || channel >= mChannels)
        throw KelError("No Such I2C Channel",
                       strprintf("The memory board controller has channels 0 to %d, not %d.", mChannels - 1, channel),
                       "");
}

void SimulatedBoardController::Open(int channel) {
    RequireChannel(channel);
    // The insertion is the test: it fails for a channel already in the set, which stays open and
    // is not counted again.
    if (!mOpen.insert(channel).second)
        throw KelError("I2C Channel Busy", strprintf("I2C channel %d is open already.", channel), "");
    // Close never lowers this count.
    ++mOpenings;
}

void SimulatedBoardController::Read(int channel, int address, uint8_t offset, uint8_t* buffer, int count) {
    RequireChannel(channel);
    if (mOpen.count(channel) == 0)
        throw KelError("I2C Channel Not Open", strprintf("I2C channel %d is read before it is opened.", channel), "");
    // The controller writes the offset, then reads on from it.
    if (SpdEeprom* eeprom = mEeproms.OnI2c(channel, address)) {
        eeprom->Seek(offset);
        eeprom->Read(buffer, static_cast<size_t>(count));
    } else if (const ThermalSensor* sensor = mEeproms.SensorOnI2c(channel, address)) {
        // The sensor takes the offset with the read, where the EEPROM above keeps a position that
        // has to be set first.
        sensor->Read(offset, buffer, static_cast<size_t>(count));
    } else {
        // The channel remains open after this error, so the caller still has to close it.
        throw KelError("No ACK From I2C Device",
                       strprintf("Nothing answered at address %02X on I2C channel %d.", address, channel), "");
    }
}

void SimulatedBoardController::Close(int channel) {
    RequireChannel(channel);
    if (mOpen.erase(channel) == 0)
        throw KelError("I2C Channel Not Open", strprintf("I2C channel %d is closed without being open.", channel), "");
}

}  // namespace host
