// The system event log that a management controller keeps, read through the machine's IPMI
// requests.
#pragma once

#include <string>

#include "host/machine/machine.h"

namespace host {

/// <sel> with one <structure> per record, in the controller's order. A system event record has
/// the properties recordId, recordType, timestamp, generatorId, sensorTypeCode, sensorNumber,
/// eventType, sensorSpecOffset and eventData; any other record recordId, recordType and data.
/// Codes are upper-case hexadecimal without leading zeros (a memory sensor is "C"), ids have
/// four digits. Raises a KelError when the controller does not answer to the end of the log.
std::string ReadEventLog(Machine& machine);

}  // namespace host
