// An SPD read through the memory board controller's I2C channel.
#include <cstring>

#include "framework/scope_exit.h"
#include "host/hardware.h"
#include "host/text.h"
#include "memory/mem_device.h"
#include "memory/spd/spd_layout.h"
#include "memory/spd_record.h"
#include "memory/total_memory_device.h"

namespace {

constexpr const char* kControllerName = "TamselController";
// The controller reads at most 16 bytes at a time.
constexpr int kReadLength = 16;

/// Reads the image 16 bytes at a time; false at the first read that fails.
bool ReadImage(TamselController& controller, int channel, int address, unsigned char (&image)[spd::kImageSize]) {
    for (int offset = 0; offset < spd::kImageSize; offset += kReadLength) {
        unsigned char buffer[kReadLength] = {};
        unsigned char registerOffset = static_cast<unsigned char>(offset);
        try {
            controller.Read(channel, address, buffer, &registerOffset, kReadLength, 1);
        } catch (...) {
            dbgprintf("quenl line %d, Failed to read SPD data using I2C Controller\n", __LINE__);
            return false;
        }
        std::memcpy(image + offset, buffer, kReadLength);
    }
    return true;
}

bool CloseChannel(TamselController& controller, int channel) {
    try {
        controller.CloseChannel(channel);
        return true;
    } catch (...) {
        dbgprintf("quenl line %d, Failed to close I2C Controller Channel\n", __LINE__);
        return false;
    }
}

}  // namespace

bool TotalMemoryDevice::GetDimmSpdTamsel(_RESMEM_DIMM_CONFIG* record, MemDevice* device) {
    if (record == nullptr || device == nullptr) return false;
    TamselController* controller = nullptr;
    try {
        controller = dynamic_cast<TamselController*>(dvmGetControllerORB()->FindController(kControllerName));
    } catch (...) {
        dbgprintf("quenl line %d, Failed to secure I2C Controller\n", __LINE__);
        return false;
    }
    if (controller == nullptr) return false;

    const int channel = device->i2cChannel;
    try {
        controller->OpenChannel(channel);
    } catch (...) {
        dbgprintf("quenl line %d, Failed to open I2C Controller Channel\n", __LINE__);
        return false;
    }
    unsigned char image[spd::kImageSize] = {};
    bool read = false;
    bool closed = false;
    {
        const ScopeExit closeChannel{[&] { closed = CloseChannel(*controller, channel); }};
        read = ReadImage(*controller, channel, device->i2cAddress, image);
    }
    // The record changes only once the channel is given back.
    if (!read || !closed) return false;
    AcceptSpdImage(*record, image, sizeof image);
    // Also when the memory type did not qualify: the record then reports no valid SPD.
    return true;
}
