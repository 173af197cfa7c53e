// The memory protection features that the resilient-memory driver names, and which of them the
// machine supports.
#pragma once

#include <array>
#include <string_view>

/// The driver's property names of each feature's support and configuration, index by index. An
/// empty name ends each table.
inline constexpr std::array<std::string_view, 10> SupportedName{
    "supportsDualBoardMirrored",
    "supportsRaid",
    "supportsSingleBoardMirrored",
    "supportsOnlineSpare",
    "supportsHotplug",
    "supportsVerify",
    "supportsHotRemove",
    "supportsHotAdd",
    "supportsAdvancedECC",
    "",
};
inline constexpr std::array<std::string_view, 10> ConfiguredName{
    "configuredForDualBoardMirrored",
    "configuredForRaid",
    "configuredForSingleBoardMirrored",
    "configuredForOnlineSpare",
    "configuredHotplug",
    "configuredForVerify",
    "configuredForHotRemove",
    "configuredForHotAdd",
    "configuredForAdvancedEcc",
    "",
};

/// Entry i is set once the driver said that it supports feature i of SupportedName. It keeps
/// what the driver last said of a feature, across identifications, until the process ends.
extern std::array<bool, 16> SupportedFlag;
