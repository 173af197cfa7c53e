// The events of the management event log that an online spare switchover logs.
#pragma once

#include <cstdint>

namespace ekl {

/// The class of the memory events.
constexpr uint16_t kMemoryEvents = 3;

constexpr uint16_t kCorrectableThresholdExceeded = 1;
constexpr uint16_t kOnlineSpareEngaged = 8;
constexpr uint16_t kOnlineSpareEngagedModuleUnknown = 11;
constexpr uint16_t kOnlineSpareSwitchoverComplete = 16;

}  // namespace ekl
