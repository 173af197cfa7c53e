// The system firmware of a simulated machine at a reboot: while its memory self test is armed in
// the firmware variables, it runs the test as the description says and leaves the results in
// the variables beside the ones that armed it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/machine/simulated/simulated_subject.h"
#include "host/machine/simulated/simulated_variables.h"

namespace host {

class SimulatedFirmware : public SimulatedSubject {
public:
    explicit SimulatedFirmware(SimulatedVariables& variables) : mVariables(variables) {}

    void Load(const DescriptionElement& element) override;

    /// False when the description gives no firmware: the machine then cannot be restarted.
    bool Present() const { return mPresent; }
    /// The firmware's part of a restart, after which the machine runs on.
    void Reboot();

private:
    enum class Outcome { passes, incomplete, fails };

    /// What the firmware's self test finds in one place.
    struct FoundError {
        std::optional<uint8_t> board;
        std::optional<uint8_t> dimm;
        uint8_t type = 1;  // uncorrectable
        std::optional<uint8_t> dq;
        std::optional<uint64_t> address;
        std::optional<uint64_t> data;
    };

    static FoundError ReadError(const DescriptionElement& element);
    std::vector<uint8_t> Results(uint16_t test, uint32_t seed) const;

    SimulatedVariables& mVariables;
    bool mPresent = false;
    Outcome mOutcome = Outcome::passes;
    uint16_t mCompleted = 0;  // of an incomplete run
    std::vector<FoundError> mErrors;
};

}  // namespace host
