/*
 * Turns the ECC element of a description into a threshold and at most one corrected memory error.
 * Counts tells two cases apart by mLoaded: without the element it gives no answer, and with an
 * element that lists no error it gives an empty list.
 */
#include "host/machine/simulated/simulated_ecc.h"

namespace host {

namespace {

constexpr uint64_t kMaxThreshold = 0xFFFFFFFF;
constexpr uint64_t kMaxNumber = 0xFF;

}  // namespace

void SimulatedEcc::Load(const DescriptionElement& element) {
    if (mLoaded) element.Fail("a machine has one ECC report");
    mLoaded = true;
    element.AllowAttributes({"threshold"});
    mThreshold = static_cast<unsigned int>(element.Number("threshold", kMaxThreshold));
    for (const DescriptionElement& child : element.Children()) {
        if (child.Tag() != "corrected") child.Fail("unknown element");
        // A second such child raises instead of replacing the first.
        if (mCorrected) child.Fail("the firmware reports one corrected error");
        child.AllowAttributes({"board", "dimm"});
        child.AllowNoChildren();
        // Both numbers are at most 0xFF by now, so the casts lose nothing.
        mCorrected = MemoryErrorCount{static_cast<int32_t>(child.Number("board", kMaxNumber)),
                                      static_cast<int32_t>(child.Number("dimm", kMaxNumber)), 1, 0};
    }
}

std::optional<std::vector<MemoryErrorCount>> SimulatedEcc::Counts() const {
    if (!mLoaded) return std::nullopt;
    std::vector<MemoryErrorCount> counts;
    if (mCorrected) counts.push_back(*mCorrected);
    return counts;
}

}  // namespace host
