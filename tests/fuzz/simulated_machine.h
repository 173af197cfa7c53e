// A small simulated server written to a scratch directory and named in QUENLAR_MACHINE, so that
// no target reaches real hardware.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "quenlar/quenlar.h"

/// Returns the scratch directory. The component writes its own files (failure logs) to the working
/// directory: run the targets from a scratch directory as well.
inline std::string UseSimulatedMachine() {
    char dir[] = "/tmp/quenlar-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    const std::string path = std::string(dir) + "/machine.xml";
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
    setenv("QUENLAR_MACHINE", path.c_str(), 1);
    return dir;
}

/// A host that reads the component's events and answers none of them.
inline char* IgnoreEvent(const char*) {
    return nullptr;
}
