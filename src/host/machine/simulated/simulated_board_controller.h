// The memory board controller of a simulated machine: I2C channels on which the DIMMs' SPD
// EEPROMs and thermal sensors answer, and the scan chain's board bits. A channel is opened before
// it is read and closed after; the controller keeps count, so that a test sees a channel left
// open.
#pragma once

#include <cstdint>
#include <set>

#include "host/machine/simulated/simulated_eeproms.h"
#include "host/machine/simulated/simulated_subject.h"

namespace host {

class SimulatedBoardController : public SimulatedSubject {
public:
    explicit SimulatedBoardController(SimulatedEeproms& eeproms) : mEeproms(eeproms) {}

    void Load(const DescriptionElement& element) override;

    bool Present() const { return mPresent; }
    // Each raises a KelError as the controller's driver does.
    void Open(int channel);
    void Read(int channel, int address, uint8_t offset, uint8_t* buffer, int count);
    void Close(int channel);

    uint16_t ScanChainBoardBits() const { return mScanChainBits; }
    const std::set<int>& OpenChannels() const { return mOpen; }
    /// How many times a channel was opened.
    int Openings() const { return mOpenings; }

private:
    void RequireChannel(int channel) const;

    SimulatedEeproms& mEeproms;
    bool mPresent = false;
    int mChannels = 0;
    uint16_t mScanChainBits = 0;
    std::set<int> mOpen;
    int mOpenings = 0;
};

}  // namespace host
