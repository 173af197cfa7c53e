#include "memory/dimm/memory_led_panel.h"

#include <exception>

#include "host/hardware.h"
#include "host/text.h"
#include "host/xml.h"
#include "memory/dimm/pci_memory_led_panel.h"
#include "memory/dimm/port_memory_led_panel.h"

namespace {

constexpr char kPanelTypeQuery[] = "SYSTEM[@key='%X']/APPARATUS[@name='memoryLedPanel']/@type";

MemoryLedPanels ThePortPanel() {
    MemoryLedPanels panels;
    panels.push_back(std::make_unique<VelmorLedPanel>());
    return panels;
}

/// A kind of panel by the type that the configuration gives it, exactly, case included.
struct PanelKind {
    const char* type;
    MemoryLedPanels (*findInstalled)();
};

const PanelKind kPanelKinds[] = {
    {"VelmorLedPanel", &ThePortPanel},
    {"DraskenLedPanel", &DraskenLedPanel::FindInstalledPanels},
};

}  // namespace

MemoryLedPanels MemoryLedPanel::FindMemoryLedPanels() {
    try {
        const unsigned int machineId = dvmGetMachineId();
        const std::string type = dvmGetSysConfXml().GetXpathValue(strprintf(kPanelTypeQuery, machineId), "");
        for (const PanelKind& kind : kPanelKinds) {
            if (type == kind.type) return kind.findInstalled();
        }
    } catch (const std::exception& error) {
        dbgprintf("quenl line %d, couldn't find machine id: %s\n", __LINE__, error.what());
    }
    return {};
}
