#include "host/machine/simulated/simulated_variables.h"

namespace host {

namespace {

constexpr size_t kMaxValueBytes = 4096;

}  // namespace

void SimulatedVariables::Load(const DescriptionElement& element) {
    element.AllowAttributes({"name", "data"});
    element.AllowNoChildren();
    const std::string name = element.Text("name");
    if (name.empty()) element.FailAttribute("name", "empty");
    if (!mValues.emplace(name, element.HexBytes("data", kMaxValueBytes)).second)
        element.Fail("variable " + name + " is given twice");
}

std::optional<std::vector<uint8_t>> SimulatedVariables::Get(const std::string& name) const {
    const auto found = mValues.find(name);
    if (found == mValues.end()) return std::nullopt;
    return found->second;
}

}  // namespace host
