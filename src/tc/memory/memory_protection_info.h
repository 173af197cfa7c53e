// The memory protection features that the resilient-memory driver names, and which of them the
// machine supports.
#pragma once

#include <array>
#include <string_view>

namespace memory_protection {

/// The driver's property names of each feature's support and configuration, index by index.
inline constexpr std::array<std::string_view, 9> kSupportedNames{
    "supportsDualBoardMirrored", "supportsRaid",    "supportsSingleBoardMirrored",
    "supportsOnlineSpare",       "supportsHotplug", "supportsVerify",
    "supportsHotRemove",         "supportsHotAdd",  "supportsAdvancedECC",
};
inline constexpr std::array<std::string_view, 9> kConfiguredNames{
    "configuredForDualBoardMirrored", "configuredForRaid",   "configuredForSingleBoardMirrored",
    "configuredForOnlineSpare",       "configuredHotplug",   "configuredForVerify",
    "configuredForHotRemove",         "configuredForHotAdd", "configuredForAdvancedEcc",
};

}  // namespace memory_protection

/// Entry i is set once the driver said that it supports feature i of kSupportedNames. It keeps
/// what the driver last said of a feature, across identifications, until the process ends.
extern std::array<bool, 16> SupportedFlag;
