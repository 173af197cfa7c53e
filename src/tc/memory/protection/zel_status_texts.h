// The translated texts of the values in the firmware's resilient-memory records, whole;
// "Unknown" for a value that the firmware does not list.
#pragma once

#include <string>

std::string DimmStatusText(int status);
std::string CartridgeHealthText(int health);
std::string CartridgeStateText(int state);
std::string SubsystemStatusText(int status);
