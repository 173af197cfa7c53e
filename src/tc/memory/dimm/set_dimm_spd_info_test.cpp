#include "memory/dimm/set_dimm_spd_info_test.h"

#include "memory/memory_utilities.h"
#include "memory/total_memory_device.h"

ClassRegistrar<SetDimmSPDInfoTest> SetDimmSPDInfoTestClassRegistrar;

const SpdErrorCountTest::Reporting& SetDimmSPDInfoTest::GetReporting() const {
    // The whole of every byte counts, and a failing one shows as read.
    static constexpr Reporting kRomCalls{0xFF, "", false, ""};
    return kRomCalls;
}

const spd::ErrorLogLayout& SetDimmSPDInfoTest::LogLayout(const _RESMEM_DIMM_CONFIG&) const {
    return mpMemoryDevice != nullptr && mpMemoryDevice->mDdr2Fbd ? spd::kFullyBufferedLog : spd::kDdr2Log;
}

bool SetDimmSPDInfoTest::WriteLogByte() {
    _SPDTLQVALUE request{value, offset, dimm, board};
    return dvmPutSPDValue(&request) != 0;
}

std::optional<uint8_t> SetDimmSPDInfoTest::ReadLogByte() {
    return ReadSpdByte(board, dimm, offset);
}
