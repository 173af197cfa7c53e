// One DIMM's SPD in the identification: its decoded summary and its raw dump.
#pragma once

#include <memory>

#include "host/xml.h"
#include "memory/spd/part_number_list.h"
#include "memory/spd/spd_info.h"

/// Decodes the 256-byte image, looking its part number up in list, and adds the summary and then
/// the raw structure to xml. The decoded image is returned for the DIMM logs; list must outlive it.
std::unique_ptr<SpdInfo> ReportSpd(XmlObject& xml, int card, int dimm, const unsigned char* spd, PartNumberList& list);
