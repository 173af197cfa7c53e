// One DIMM's SPD in the identification: its decoded summary and its raw dump.
#pragma once

#include <memory>
#include <optional>

#include "host/xml.h"
#include "memory/spd/part_number_list.h"
#include "memory/spd/spd_info.h"

/// The card and DIMM that a module's SPD structures are named after ("spdMemory_1_2").
struct SpdKey {
    int card = 0;
    int dimm = 0;
};

/// Decodes the 256-byte image of the module on the card and DIMM given, looking its part number
/// up in list, and adds the summary and then the raw structure to xml. They are named after key,
/// or else the card and DIMM; where xml already holds a structure of either name, both take the
/// first suffix that is free, "_2", "_3" and on, so that no two structures of a reply share a name.
/// The decoded image is returned for the DIMM logs; list must outlive it.
std::unique_ptr<SpdInfo> ReportSpd(XmlObject& xml, int card, int dimm, const unsigned char* spd, PartNumberList& list,
                                   std::optional<SpdKey> key = std::nullopt);
