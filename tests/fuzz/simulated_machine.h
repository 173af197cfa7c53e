// A small simulated server made the current machine, so that no target reaches real hardware.
// The library chose a machine while it loaded, before any target could name one: the server is
// installed in its place.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "host/machine/machine.h"
#include "host/machine/simulated/simulated_machine.h"
#include "quenlar/quenlar.h"

/// A directory of the process's own, removed with what it holds when the process ends.
struct FuzzScratchDirectory {
    FuzzScratchDirectory() {
        char pattern[] = "/tmp/quenlar-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        path = pattern;
    }
    ~FuzzScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

/// Installs the server and returns the scratch directory. The component writes its own files
/// (failure logs) to the working directory: run the targets from a scratch directory as well.
inline std::string UseSimulatedMachine() {
    static const FuzzScratchDirectory scratch;
    const std::string path = scratch.path + "/machine.xml";
    std::ofstream(path) << R"(<machine product="Fuzz Server" id="0x0B30" factory="1" online="0">
  <smbios>
    <structure type="1" handle="0x0100" data="01 02 03 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 06 05 06"
               strings="Belvaro|Fuzz Server|1|SIM0B300001|FUZZ|Belvaro"/>
    <structure type="16" handle="0x1000" data="03 03 06 00 00 00 02 FE FF 02 00"/>
    <structure type="17" handle="0x1100" strings="DIMM 1|BANK 0"
               data="00 10 FE FF 48 00 40 00 00 10 09 01 01 02 18 80 20 35 05 00 00 00 00"/>
    <structure type="17" handle="0x1101" strings="DIMM 2|BANK 0"
               data="00 10 FE FF 48 00 40 00 00 00 09 00 01 02 02 02 00 00 00 00 00 00 00"/>
    <structure type="20" handle="0x1400" data="00 00 00 00 FF FF 3F 00 00 11 00 13 FF 01 02"/>
  </smbios>
</machine>
)";
    host::InstallMachine(std::make_unique<host::SimulatedMachine>(path));
    std::filesystem::remove(path);
    return scratch.path;
}

/// A host that reads the component's events and answers none of them.
inline char* IgnoreEvent(const char*) {
    return nullptr;
}
