// The failure version file: the version of a component that failed, left in the working directory
// when the factory runs the diagnostics medium.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "framework/test_component.h"
#include "host/files.h"
#include "host/hardware.h"
#include "quenlar/quenlar.h"

void CreateTestComponentFailureLogFile(std::string& name) {
    // Only a library's own name, taken as a plain file name, makes a file.
    if (name.find(".so") == std::string::npos || name.find('/') != std::string::npos) return;
    if (!dvmIsFactory() || !dvmIsDiagsCD()) return;
    const std::string path = "./" + name + ".failure.version";
    // Made only where nothing is: an existing file is never rewritten, and whatever else stands
    // at the name, a link, a FIFO or a device, is left alone.
    const host::NamedFile file = host::OpenNamedFile(path, O_WRONLY | O_CREAT | O_EXCL);
    if (!file) {
        // An earlier failure's file is kept without a word; anything else at the name is said.
        if (file.problem != std::strerror(EEXIST)) host::DebugNotWritten(path, file.problem);
        return;
    }
    if (const std::optional<std::string> failure = file.file.Write(std::string(kDiagVersion) + "\n")) {
        host::DebugNotWritten(path, *failure);
        unlink(path.c_str());
    }
}
