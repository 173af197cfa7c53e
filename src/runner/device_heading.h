// The line that introduces a device in the runner's tables.
#pragma once

#include <string>

#include "host/xml.h"

/// "Total memory: 16384 Mbytes (16 GiB), device memory0": the caption, the value when the
/// device has one, and the name that commands address it by.
std::string DeviceHeading(const XmlObject& device);
