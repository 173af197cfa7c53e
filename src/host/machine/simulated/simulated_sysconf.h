// The configuration database of a simulated machine: inline, or in a file of its own.
#pragma once

#include <string>

#include "host/machine/simulated/simulated_subject.h"

namespace host {

class SimulatedSysconf : public SimulatedSubject {
public:
    void Load(const DescriptionElement& element) override;
    /// The database's XML text; empty when the description has none.
    const std::string& Text() const { return mText; }

private:
    bool mLoaded = false;
    std::string mText;
};

}  // namespace host
