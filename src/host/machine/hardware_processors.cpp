// The processors that the calling thread may run on, as the current machine has them.
#include "host/hardware.h"
#include "host/machine/machine.h"

using host::CurrentMachine;

int dvmGetCurrentCPU() {
    return CurrentMachine().CurrentCpu();
}

std::vector<bool> dvmGetCpuAvailMask() {
    return CurrentMachine().CpuAvailMask();
}

void dvmSetTaskAffinity(const std::vector<bool>& mask) {
    CurrentMachine().SetAffinity(mask);
}
