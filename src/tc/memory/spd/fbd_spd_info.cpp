#include "memory/spd/spd_info.h"

const spd::ErrorLogLayout& FbdSpdInfo::LogLayout() const {
    return spd::kFullyBufferedLog;
}
