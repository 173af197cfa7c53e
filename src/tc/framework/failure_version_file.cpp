// The failure version file: the version of a component that failed, left in the working directory
// when the factory runs the diagnostics medium.
#include <cstdio>
#include <fstream>

#include "framework/test_component.h"
#include "host/hardware.h"
#include "host/persist.h"
#include "quenlar/quenlar.h"

void CreateTestComponentFailureLogFile(std::string& name) {
    // Only a library's own name, taken as a plain file name, makes a file.
    if (name.find(".so") == std::string::npos || name.find('/') != std::string::npos) return;
    if (!dvmIsFactory() || !dvmIsDiagsCD()) return;
    const std::string path = "./" + name + ".failure.version";
    if (FileExists(path)) return;
    std::ofstream file(path, std::ios::trunc);
    file << kDiagVersion << '\n';
    file.close();
    if (!file) std::remove(path.c_str());
}
