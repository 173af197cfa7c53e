// The PCI functions of a simulated machine. A function reads its registers as described and 0
// elsewhere, keeps what is written to it, and one not described reads all ones.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "host/machine/pci_summary.h"
#include "host/machine/simulated/simulated_subject.h"

namespace host {

class SimulatedPci : public SimulatedSubject {
public:
    void Load(const DescriptionElement& element) override;

    uint32_t Read(int bus, int device, int function, int offset, int width) const;
    void Write(int bus, int device, int function, int offset, int width, uint32_t value);
    /// Every function, in bus, device and function order.
    std::vector<PciFunction> Functions() const;

    static constexpr int kConfigSpaceBytes = 4096;

private:
    using ConfigSpace = std::array<uint8_t, kConfigSpaceBytes>;
    /// Bus, device and function as the hardware numbers them: bus << 8 | device << 3 | function.
    std::map<int, ConfigSpace> mFunctions;
};

}  // namespace host
