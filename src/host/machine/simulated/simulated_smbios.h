// The firmware tables of a simulated machine: a dump, or structures given byte by byte.
#pragma once

#include <string>

#include "host/machine/simulated/simulated_subject.h"

namespace host {

class SimulatedSmbios : public SimulatedSubject {
public:
    /// A machine whose description has no <smbios> has an empty table.
    SimulatedSmbios();

    void Load(const DescriptionElement& element) override;
    /// The decoded document; the OEM structures in it are those listed by hand, which are ours.
    const std::string& Xml() const { return mXml; }

private:
    bool mLoaded = false;
    std::string mXml;
};

}  // namespace host
