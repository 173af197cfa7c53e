// The platform layer of a simulated machine, which the memory protection tests reach in the test
// suite: the resilient-memory driver's records, its management event log and the firmware's
// error injection, as the current machine plays them.
#pragma once

#include <memory>

#include "memory/private/platform_layer.h"

namespace memory_test {

class SimulatedPlatformLayer : public PlatformLayer {
public:
    bool FindEKLRecord(uint16_t eventClass, uint16_t code, int, unsigned int*) override;
    _RESMEM_CONFIG* GetZELResMemConfig(void* buffer, int length) override;
    _RESMEM_STATUS* GetZELResMemStatus(void* buffer, int length) override;
    _RESMEM_CART_STATUS* GetZELResMemCartStatus(uint8_t cartridge, void* buffer, int length) override;
    _RESMEM_DIMM_STATUS* GetZELResMemDIMMStatus(uint8_t dimm, uint8_t cartridge, void* buffer, int length) override;
    int InjectErrorsIntoDimm(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t) override;
};

/// Makes the simulated layer the process's for a test's length, then puts the one before back.
class InstalledPlatformLayer {
public:
    InstalledPlatformLayer() : mPrevious(InstallPlatformLayer(std::make_unique<SimulatedPlatformLayer>())) {}
    InstalledPlatformLayer(const InstalledPlatformLayer&) = delete;
    InstalledPlatformLayer& operator=(const InstalledPlatformLayer&) = delete;
    ~InstalledPlatformLayer() { InstallPlatformLayer(std::move(mPrevious)); }

private:
    std::unique_ptr<PlatformLayer> mPrevious;
};

}  // namespace memory_test
