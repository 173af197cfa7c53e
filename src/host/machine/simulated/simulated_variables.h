// The firmware environment variables of a simulated machine. A variable that is set reads back;
// setting one that the description did not give creates it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/machine/simulated/simulated_subject.h"

namespace host {

class SimulatedVariables : public SimulatedSubject {
public:
    void Load(const DescriptionElement& element) override;

    std::optional<std::vector<uint8_t>> Get(const std::string& name) const;
    void Set(const std::string& name, const std::vector<uint8_t>& value) { mValues[name] = value; }

private:
    std::map<std::string, std::vector<uint8_t>> mValues;
};

}  // namespace host
