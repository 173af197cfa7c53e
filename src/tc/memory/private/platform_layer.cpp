// The platform layer on Linux, which has no management event log, no resilient-memory records
// and no error injection.
#include "memory/private/platform_layer.h"

int OutputDebugLastError(char*) {
    return 0;
}

int ReadFirstEKLRecord(_EKL_Entry&) {
    return 0;
}

int ReadNextEKLRecord(_EKL_Entry&) {
    return 0;
}

bool FindEKLRecord(uint16_t, uint16_t, int, unsigned int*) {
    return false;
}

_RESMEM_CONFIG* GetZELResMemConfig(void*, int) {
    return nullptr;
}

_RESMEM_STATUS* GetZELResMemStatus(void*, int) {
    return nullptr;
}

_RESMEM_CART_STATUS* GetZELResMemCartStatus(uint8_t, void*, int) {
    return nullptr;
}

_RESMEM_DIMM_STATUS* GetZELResMemDIMMStatus(uint8_t, uint8_t, void*, int) {
    return nullptr;
}

// Nothing is injected, and saying so is left to the event log: its search finds no event, which
// fails the test that injected.
int InjectErrorsIntoDimm(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t) {
    return kInjectionDone;
}
