// Files of the kernel (sysfs attributes, firmware tables, device nodes) and of the operator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/files.h"

namespace host {

/// The first line of a small text file such as a sysfs attribute, without its line end.
std::optional<std::string> ReadFirstLine(const std::string& path);

/// True for a directory entry that the kernel names by a prefix and a number: "memory12", "mc0".
bool IsNumberedEntry(const std::string& name, std::string_view prefix);

}  // namespace host
