// The minimal component's one device, with one test and one diagnosis.
#include "framework/support/minimal_device.h"

#include "framework/support/minimal_diagnosis.h"
#include "framework/support/minimal_test.h"

// Gives the device fixed texts and, in DoID, its mode property, its test and its diagnosis.
MinimalDevice::MinimalDevice(const std::string& name) : Stored(name, true) {
    mCaption = "Minimal device";
    mDescription = "Device";
}

void MinimalDevice::DoID(XmlObject& element, bool catalog) {
    element.AddProperty("mode", "Mode", catalog ? "catalog" : "identified", xafNone);
    AddTestAndId(new MinimalTest(this), element);
    // Left at its default arguments, the diagnosis reports one finding and ends in the state
    // "passed".
    AddDiagnosis(new MinimalDiagnosis("minimalDiagnosis", this));
}

ClassRegistrar<MinimalDevice> MinimalDeviceClassRegistrar;
