// What the memory protection tests reach of the platform beyond the host library: the
// management event log, the resilient-memory records and firmware error injection. The functions
// below answer from the process's platform layer, which is Linux's unless another is installed.
// Linux offers none of the three, so its layer reports that it has nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "host/hardware.h"

/// A record of the management event log; its layout is the log driver's own.
struct _EKL_Entry {
    unsigned char bytes[256];
};

/// What InjectErrorsIntoDimm answers besides the firmware call's own status.
constexpr int kInjectionDone = 0;
constexpr int kInjectionNotTaken = -2;  // the firmware's driver did not take the request

int OutputDebugLastError(char* text);
int ReadFirstEKLRecord(_EKL_Entry& record);
int ReadNextEKLRecord(_EKL_Entry& record);
/// True when the management event log holds a record of that class and code.
bool FindEKLRecord(uint16_t eventClass, uint16_t code, int, unsigned int*);

// Each places the record in the caller's buffer and returns it there, or null when it cannot
// be had.
_RESMEM_CONFIG* GetZELResMemConfig(void* buffer, int length);
_RESMEM_STATUS* GetZELResMemStatus(void* buffer, int length);
_RESMEM_CART_STATUS* GetZELResMemCartStatus(uint8_t cartridge, void* buffer, int length);
_RESMEM_DIMM_STATUS* GetZELResMemDIMMStatus(uint8_t dimm, uint8_t cartridge, void* buffer, int length);

/// Asks the firmware to inject memory errors: kInjectionDone, kInjectionNotTaken, or the status
/// of the firmware call.
int InjectErrorsIntoDimm(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t);

/// The services behind the functions above, each under the contract of its function. This base
/// is the Linux layer; another platform's layer overrides what that platform has.
class PlatformLayer {
public:
    virtual ~PlatformLayer();

    virtual bool FindEKLRecord(uint16_t eventClass, uint16_t code, int, unsigned int*);
    virtual _RESMEM_CONFIG* GetZELResMemConfig(void* buffer, int length);
    virtual _RESMEM_STATUS* GetZELResMemStatus(void* buffer, int length);
    virtual _RESMEM_CART_STATUS* GetZELResMemCartStatus(uint8_t cartridge, void* buffer, int length);
    virtual _RESMEM_DIMM_STATUS* GetZELResMemDIMMStatus(uint8_t dimm, uint8_t cartridge, void* buffer, int length);
    virtual int InjectErrorsIntoDimm(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t);
};

/// Makes layer the process's platform layer and returns the one it replaces; null puts the
/// Linux layer back.
std::unique_ptr<PlatformLayer> InstallPlatformLayer(std::unique_ptr<PlatformLayer> layer);
