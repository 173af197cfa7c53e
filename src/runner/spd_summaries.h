// The SPD summaries of an identified memory device, one row for each that it reports: what the
// module says it is and what its error log holds. The raw bytes are left to --xml.
#pragma once

#include "host/xml.h"
#include "text_table.h"

/// The table; no row when the device reports no SPD.
TextTable SpdSummaries(const XmlObject& device);

/// True for the structures that the table shows, and for the raw bytes that it leaves out.
bool IsSpdSummary(const XmlObject& structure);
bool IsSpdRaw(const XmlObject& structure);
