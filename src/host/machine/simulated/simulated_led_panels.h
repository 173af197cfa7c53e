// The memory LED panels of a simulated machine, of either kind: those behind a PCI register,
// each answering for the whole of its function, and the one behind four I/O ports.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "host/machine/simulated/led_record.h"
#include "host/machine/simulated/simulated_pci_led_panel.h"
#include "host/machine/simulated/simulated_port_led_panel.h"
#include "host/machine/simulated/simulated_subject.h"

namespace host {

class SimulatedLedPanels : public SimulatedSubject {
public:
    /// A <pciLedPanel> or a <portLedPanel>.
    void Load(const DescriptionElement& element) override;

    /// True for the PCI function of a panel. Of its registers only the LED register is there;
    /// the others read 0 and take no writes.
    bool DecodesPci(int bus, int device, int function) const;
    uint32_t ReadPci(int device, int offset, int width) const;
    void WritePci(int device, int offset, int width, uint32_t value);

    /// True for a port of the port panel; an access there takes the bytes from it in a row.
    bool DecodesPort(uint16_t port) const;
    uint32_t ReadPort(uint16_t port, int width) const;
    void WritePort(uint16_t port, int width, uint32_t value);

    /// What someone watching saw on each panel since they last looked: the PCI panels in
    /// device order, then the port panel.
    std::vector<LedPanelSighting> Look();
    /// Time passes on the machine's clock, while the panels show what they show.
    void Pass(unsigned int milliseconds);

    static constexpr int kPciBus = 0, kPciFunction = 1, kLedRegister = 0x8A;

private:
    std::map<int, SimulatedPciLedPanel> mPciPanels;  // by device number
    std::optional<SimulatedPortLedPanel> mPortPanel;
};

}  // namespace host
