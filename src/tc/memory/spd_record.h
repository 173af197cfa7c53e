// How an SPD reader hands a read image to the host's DIMM record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "host/hardware.h"
#include "memory/spd/spd_layout.h"

/// Takes the first count bytes of a read image into the record, marked present and valid, when
/// its memory type is one the component decodes (DDR2 or DDR3); otherwise leaves the record as
/// it was.
inline bool AcceptSpdImage(_RESMEM_DIMM_CONFIG& record, const unsigned char* image, std::size_t count) {
    const unsigned char type = image[spd::kMemoryType];
    if (type != spd::ddr2 && type != spd::ddr3) return false;
    record.ulPresent = 1;
    record.ulValidSPD = 1;
    std::memcpy(record.spd, image, std::min(count, sizeof record.spd));
    return true;
}
