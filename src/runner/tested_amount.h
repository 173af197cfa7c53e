// How much of what it was asked to judge a test judged, as its result tells it: a pattern test's
// "Tested N of M bytes" in its output when it passed, or in its error's description when it got
// less than it planned; the line for each module of a DIMM temperature, bit error or SPD
// error-count run, with what was read of it or why nothing was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/xml.h"

struct TestedAmount {
    uint64_t tested = 0;
    /// The size of the range that the parameters set.
    uint64_t asked = 0;
    /// The component's reason for testing less, such as the free memory less 512 MiB; may be empty.
    std::string reason;
};

/// None when the result does not tell how much was tested.
std::optional<TestedAmount> ReadTestedAmount(const XmlObject& result);

/// "1.0 GiB tested"; with less tested than asked, "18.1 GiB tested of 24.0 GiB asked" and the
/// reason in parentheses.
std::string Describe(const TestedAmount& amount);

/// The size in the binary units that quenlar id uses, with one decimal: "512 bytes", "16.0 MiB".
std::string BinarySize(uint64_t bytes);

struct ModulesRead {
    size_t read = 0;
    size_t present = 0;
    /// The output's lines for the modules not read, which say why.
    std::vector<std::string> notRead;
};

/// None when the result's output has no module's line.
std::optional<ModulesRead> ReadModulesRead(const XmlObject& result);

/// "4 modules read"; with fewer read than present, "1 of 4 modules read".
std::string Describe(const ModulesRead& modules);
