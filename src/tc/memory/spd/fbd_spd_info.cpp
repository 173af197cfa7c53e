#include "memory/spd/spd_info.h"

uint8_t FbdSpdInfo::GetSingleBitThresholdStatus() {
    return Byte(spd::kFullyBufferedLog.singleBitStatus);
}

uint8_t FbdSpdInfo::GetMultiBitStatus() {
    return Byte(spd::kFullyBufferedLog.multiBitStatus);
}

uint8_t FbdSpdInfo::GetSingleBitThresholdCount() {
    return Byte(spd::kFullyBufferedLog.singleBitCount);
}

uint8_t FbdSpdInfo::GetMultiBitCount() {
    return Byte(spd::kFullyBufferedLog.multiBitCount);
}
