// Restoring the component from a state file: it restores or raises a KelError.
#include <cstdint>
#include <fstream>
#include <string>

#include "host/errors.h"
#include "quenlar/quenlar.h"
#include "simulated_machine.h"

namespace {
std::string statePath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    statePath = UseSimulatedMachine() + "/state.bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(statePath, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    try {
        Initialize(("<initialize persistentFilename=\"" + statePath + "\" component=\"libquenlar.so\"/>").c_str());
    } catch (const KelError&) {
        return 0;
    }
    // A restored component is used as a fresh one would be.
    SetCallback(IgnoreEvent);
    FreeLastSetCallbackResult();
    ExecuteXMLCommand("<id/>");
    FreeLastExecuteXMLCommandResult();
    Uninitialize(nullptr);
    return 0;
}
