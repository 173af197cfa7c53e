// The ECC test's three sources in their order, and the error that the first one with an error
// gives; a machine with none of them cannot pass it.
#include "memory/ecc_test.h"

#include <optional>
#include <string>

#include "framework/hardware_fault.h"
#include "host/errors.h"
#include "host/hardware.h"
#include "host/names.h"
#include "host/text.h"
#include "memory/dimm_records.h"
#include "memory/memory_test_component.h"
#include "memory/memxml.h"
#include "memory/private/logged_memory_errors.h"
#include "memory/private/mem_ecc.h"
#include "memory/total_memory_device.h"

ClassRegistrar<EccTest> EccTestClassRegistrar;

namespace {

// A decoder of its own for every run: the controllers whose status the decoder clears show an
// error to the run that first reads it.
std::optional<LoggedMemoryError> ControllerReport(MemoryTestComponent& component, TotalMemoryDevice& device) {
    MemEcc decoder(component.pMemDevices.data(), component.MemDeviceCount, &device);
    return ControllerError(decoder);
}

// Sensor type 0Ch of the IPMI specification, memory, and the offsets of its events that are
// ECC errors; the host writes both in hexadecimal without leading zeros.
constexpr char kMemorySensor[] = "C";
struct EccEvent {
    const char* offset;
    const char* title;
};
constexpr EccEvent kEccEvents[] = {
    {"0", "Correctable ECC Events occurred in SEL log"},
    {"1", "Uncorrectable ECC Events occurred in SEL log"},
    {"5", "Correctable ECC Events logging limit reached in SEL log"},
};

/// The title of the first ECC event in the system event log, or null when it holds none. A log
/// that cannot be read to its end raises: what was not read may hold the error.
const char* FirstEccEventTitle() {
    XmlObject log(dvmSelGetLog(true));
    for (const XmlObject* record : log.FindMatchingObjects(xmldef::structure, "")) {
        if (record->GetProperty("sensorTypeCode") != kMemorySensor) continue;
        const std::string offset = record->GetProperty("sensorSpecOffset");
        for (const EccEvent& event : kEccEvents)
            if (offset == event.offset) return event.title;
    }
    return nullptr;
}

}  // namespace

EccTest::EccTest(TotalMemoryDevice* device) : Stored(memxml::eccTest, device) {}

void EccTest::SetParameters() {
    caption = Translate("ECC test");
    description = Translate("This test reports any ECC errors that have been logged by the system.");
    interactive = requiresMedia = requiresEquipment = requiresWindow = quick = localOnly = false;
    complete = singleThread = fieldtest = true;
}

bool EccTest::DoRun(const XmlObject&) {
    auto* memory = dynamic_cast<TotalMemoryDevice*>(GetDevice());
    MemoryTestComponent* component = GetMemoryTestComponent();
    // The decoder reads the device's ECC method and the component's records.
    if (memory == nullptr || component == nullptr) throw KelError("Internal Error, Device not created", "", "");

    // The counts hold every error since they began: what the system has logged, however long ago.
    const std::optional<MemoryErrorCounts> counts = MemoryErrorCounts::Read();
    std::optional<LoggedMemoryError> failing = counts ? counts->FirstError(DimmRecords()) : std::nullopt;
    if (!failing) failing = ControllerReport(*component, *memory);
    if (failing) {
        const std::string place = failing->Place(": ", ", ", DimmRecords());
        dbgprintf("quenl line %d, ECC error, %s\n", __LINE__, place.c_str());
        // A report read is gone from the controller: a second try would find it clean.
        throw HardwareFault(KelError(failing->Title(), place, ""));
    }

    if (dvmIsIpmiAvailable()) {
        if (const char* title = FirstEccEventTitle()) throw HardwareFault(KelError(Translate(title), "", ""));
        return true;
    }
    // Where nothing logs the memory's errors, finding none says nothing of the memory.
    if (!counts && !MemEcc::KnowsController()) throw NoErrorSourceRead();
    return true;
}
