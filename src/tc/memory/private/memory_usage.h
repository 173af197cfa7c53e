// The operating system's memory figures.
#pragma once

#include <sys/sysinfo.h>

#include <cstdint>

#include "host/xml.h"

/// Adds the operating system's memory figures to an identification element, in kilobytes.
void GetMemoryUsageInfo(XmlObject& element);
/// The same from figures already taken.
void AddMemoryUsage(XmlObject& element, const struct sysinfo& figures);
/// The free memory in kilobytes.
uint64_t FindTotalKMemory();
