// The platform layer: the functions that the memory protection tests call forward to the
// installed layer, and the Linux layer, which has no management event log, no resilient-memory
// records and no error injection.
#include "memory/private/platform_layer.h"

#include <mutex>
#include <utility>

namespace {

std::mutex gLayerLock;
std::unique_ptr<PlatformLayer> gLayer;

PlatformLayer& CurrentPlatformLayer() {
    const std::lock_guard<std::mutex> lock(gLayerLock);
    if (!gLayer) gLayer = std::make_unique<PlatformLayer>();
    return *gLayer;
}

}  // namespace

std::unique_ptr<PlatformLayer> InstallPlatformLayer(std::unique_ptr<PlatformLayer> layer) {
    const std::lock_guard<std::mutex> lock(gLayerLock);
    gLayer.swap(layer);
    return layer;
}

PlatformLayer::~PlatformLayer() = default;

bool PlatformLayer::FindEKLRecord(uint16_t, uint16_t, int, unsigned int*) {
    return false;
}

_RESMEM_CONFIG* PlatformLayer::GetZELResMemConfig(void*, int) {
    return nullptr;
}

_RESMEM_STATUS* PlatformLayer::GetZELResMemStatus(void*, int) {
    return nullptr;
}

_RESMEM_CART_STATUS* PlatformLayer::GetZELResMemCartStatus(uint8_t, void*, int) {
    return nullptr;
}

_RESMEM_DIMM_STATUS* PlatformLayer::GetZELResMemDIMMStatus(uint8_t, uint8_t, void*, int) {
    return nullptr;
}

// Nothing is injected, and saying so is left to the event log: its search finds no event, which
// fails the test that injected.
int PlatformLayer::InjectErrorsIntoDimm(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t) {
    return kInjectionDone;
}

// Nothing reads the log record by record, and no platform layer has a use for the last error.
int OutputDebugLastError(char*) {
    return 0;
}

int ReadFirstEKLRecord(_EKL_Entry&) {
    return 0;
}

int ReadNextEKLRecord(_EKL_Entry&) {
    return 0;
}

// What the further arguments select is each layer's business: they pass as they stand.
bool FindEKLRecord(uint16_t eventClass, uint16_t code, int arg3, unsigned int* arg4) {
    return CurrentPlatformLayer().FindEKLRecord(eventClass, code, arg3, arg4);
}

_RESMEM_CONFIG* GetZELResMemConfig(void* buffer, int length) {
    return CurrentPlatformLayer().GetZELResMemConfig(buffer, length);
}

_RESMEM_STATUS* GetZELResMemStatus(void* buffer, int length) {
    return CurrentPlatformLayer().GetZELResMemStatus(buffer, length);
}

_RESMEM_CART_STATUS* GetZELResMemCartStatus(uint8_t cartridge, void* buffer, int length) {
    return CurrentPlatformLayer().GetZELResMemCartStatus(cartridge, buffer, length);
}

_RESMEM_DIMM_STATUS* GetZELResMemDIMMStatus(uint8_t dimm, uint8_t cartridge, void* buffer, int length) {
    return CurrentPlatformLayer().GetZELResMemDIMMStatus(dimm, cartridge, buffer, length);
}

int InjectErrorsIntoDimm(uint8_t arg1, uint8_t arg2, uint8_t arg3, uint8_t arg4, uint32_t arg5) {
    return CurrentPlatformLayer().InjectErrorsIntoDimm(arg1, arg2, arg3, arg4, arg5);
}
