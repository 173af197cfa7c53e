// The failure codes that the memory protection tests store, and the titles of their errors.
#pragma once

#include <cstdint>

enum ZelErrorCode : uint32_t {
    kNoFailure = 0,
    kMemoryCompareMismatch = 1,
    kLedsNotFunctional = 52,
    kHealthDriverNotLoaded = 72,
    kDriverDidNotProcess = 75,  // a record or a request that the management driver did not answer
    kOnlineSpareNotConfigured = 80,
    kUnexpectedSubsystemStatus = 81,
    kUnexpectedCartridgeState = 82,
    kUnexpectedCartridgeHealth = 83,
    kUnexpectedDimmStatus = 84,
    kInjectionRefused = 85,  // the firmware's injection call answered with a status of its own
    kMissingEvent = 86,      // an event that the management event log should hold
    kMirroredNotConfigured = 87,
    kRaidNotConfigured = 88,
    kErrorCorrectionCode = 89,
    kDriverNotLoaded = 90,
    kMemoryAllocation = 91,
    kDriverCommandFailed = 92,
    kInvalidParameters = 95,
};

// Titles that more than one failure throws. They are plain English, as the host matches them.
inline constexpr char kLedsNotFunctionalTitle[] = "Memory leds are not functional";
inline constexpr char kHealthDriverNotLoadedTitle[] = "Health driver not loaded";
inline constexpr char kDriverDidNotProcessTitle[] = "Driver did not process command";
inline constexpr char kMirroredNotConfiguredTitle[] = "Zelguard mode is not configured for mirrored mode";
inline constexpr char kUnexpectedDimmStatusTitle[] = "Unexpected memory DIMM status";
inline constexpr char kNoSwitchoverTitle[] = "Unable to cause a switchover to the recovery mode";
