// The firmware's ECC reporting on a simulated machine: the corrected-error threshold, which
// reads back what is set, and a corrected error that it has logged.
#pragma once

#include <optional>
#include <vector>

#include "host/machine/machine.h"
#include "host/machine/simulated/simulated_subject.h"

namespace host {

class SimulatedEcc : public SimulatedSubject {
public:
    void Load(const DescriptionElement& element) override;

    std::optional<unsigned int> Threshold() const { return mThreshold; }
    /// Kept only where the firmware has a threshold to keep.
    void SetThreshold(unsigned int threshold) {
        if (mThreshold) mThreshold = threshold;
    }
    /// The logged error, counted once; nothing where the machine has no report.
    std::optional<std::vector<MemoryErrorCount>> Counts() const;

private:
    bool mLoaded = false;
    std::optional<unsigned int> mThreshold;
    std::optional<MemoryErrorCount> mCorrected;
};

}  // namespace host
