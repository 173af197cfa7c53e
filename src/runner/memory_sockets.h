// The socket table of an identified memory device: each memory device record that the
// component reports on its boards, with the firmware's locator, size, type and speed beside
// the component's board and DIMM names.
#pragma once

#include <vector>

#include "firmware_memory.h"
#include "host/xml.h"
#include "text_table.h"

/// The table; no row when the device reports no boards.
TextTable MemorySockets(const XmlObject& device, const std::vector<FirmwareMemoryDevice>& firmware);

/// True for the structures that the table shows: the system board and the memory cards.
bool IsBoardStructure(const XmlObject& structure);
