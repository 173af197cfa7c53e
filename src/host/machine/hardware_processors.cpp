// The processors that the calling thread may run on, as the current machine has them.
#include "host/hardware.h"
#include "host/machine/machine.h"

using host::CurrentMachine;

int dvmGetCurrentCPU() {
    return CurrentMachine().CurrentCpu();
}

uint64_t dvmGetCpuAvailMask() {
    return CurrentMachine().CpuAvailMask();
}

void dvmSetTaskAffinity(uint64_t mask) {
    CurrentMachine().SetAffinity(mask);
}
