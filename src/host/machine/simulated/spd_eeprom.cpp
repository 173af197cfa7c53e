#include "host/machine/simulated/spd_eeprom.h"

#include <algorithm>

namespace host {

namespace {

constexpr uint8_t kErased = 0xFF;

}  // namespace

SpdEeprom::SpdEeprom(const std::vector<uint8_t>& image, bool writeProtected) : mWriteProtected(writeProtected) {
    mBytes.fill(kErased);
    std::copy_n(image.begin(), std::min(image.size(), kBytes), mBytes.begin());
}

void SpdEeprom::Read(uint8_t* buffer, size_t count) {
    for (size_t i = 0; i < count; ++i) buffer[i] = mBytes[mAddress++];
}

uint8_t SpdEeprom::ReadByte(uint8_t offset) {
    Seek(offset);
    return mBytes[mAddress++];
}

bool SpdEeprom::WriteByte(uint8_t offset, uint8_t value) {
    if (mWriteProtected) return false;
    mBytes[offset] = value;
    mAddress = static_cast<uint8_t>(offset + 1);
    return true;
}

}  // namespace host
