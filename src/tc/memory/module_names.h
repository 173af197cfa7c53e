// How a failure names a memory module: by the bank and DIMM name that the naming rules give, or by
// a test's board and DIMM numbers, and where another module that holds memory shares either,
// with what tells them apart; and how the tests that judge module by module begin each module's
// line.
#pragma once

#include <span>
#include <string>
#include <vector>

class MemDevice;

/// "DIMM = PROC 1 DIMM 1, ", by the firmware's locator: what begins a module's line in the output
/// of the DIMM temperature and bit error tests, and names the module in the former's errors.
std::string DimmText(const MemDevice& record);

/// The records of the modules that hold memory, in the table's order. An empty socket is no
/// module that a failure could be of, so no name or number is shared with one.
std::vector<const MemDevice*> PresentModules(std::span<MemDevice* const> records);

/// "Bank 0 - DIMM 1"; where another present module has that name too, the firmware's locator after
/// it, or how many modules it may be where nothing that the firmware gives tells them apart:
/// "Bank 0 - DIMM 1A (one of 4 modules that the firmware does not tell apart)".
std::string ModuleText(const MemDevice& record, std::span<MemDevice* const> records);

/// The module's board and DIMM numbers as a test words them, which stand alone where no other
/// present module has them; else the module's name follows them: "Board: 0, DIMM: 1 (Bank 0 -
/// DIMM 1D)".
std::string NumberedModuleText(const std::string& numbers, const MemDevice& record,
                               std::span<MemDevice* const> records);

/// Numbers that no one record is known for: they stand alone where at most one present module has
/// them, else with how many have them: "Board: 0, DIMM: 1 (one of 6 modules with these numbers)".
std::string NumberedModuleText(const std::string& numbers, int board, int dimm, std::span<MemDevice* const> records);
