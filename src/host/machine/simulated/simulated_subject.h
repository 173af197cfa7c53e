// One subject of a simulated machine: SMBIOS, PCI, ports and whatever else a machine is given.
// A new subject is a class of its own, a member of SimulatedMachine and a row of its table of
// tags.
#pragma once

#include "host/machine/simulated/description.h"

namespace host {

/// Filled from the description's elements of its tag, in the order they come; raises through
/// the element at a fault.
class SimulatedSubject {
public:
    virtual ~SimulatedSubject() = default;
    virtual void Load(const DescriptionElement& element) = 0;
};

}  // namespace host
