// A DIMM's serial presence detect EEPROM: 256 bytes behind a one-byte address register. A read
// goes on from where the last one stopped, as the part does, and wraps at the end. A part whose
// write protection is set refuses every write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class SpdEeprom {
public:
    static constexpr size_t kBytes = 256;

    /// The image's bytes from offset 0; a shorter image leaves the rest erased (0xFF).
    explicit SpdEeprom(const std::vector<uint8_t>& image, bool writeProtected = false);

    /// A write of the offset alone, which moves the address register.
    void Seek(uint8_t offset) { mAddress = offset; }
    /// Reads count bytes from the address register on.
    void Read(uint8_t* buffer, size_t count);
    /// One byte at an offset; the address register moves past it.
    uint8_t ReadByte(uint8_t offset);
    /// False, with nothing changed, when the part is write protected.
    bool WriteByte(uint8_t offset, uint8_t value);

private:
    std::array<uint8_t, kBytes> mBytes;
    uint8_t mAddress = 0;  // wraps from 255 to 0 by its width
    bool mWriteProtected;
};

}  // namespace host
