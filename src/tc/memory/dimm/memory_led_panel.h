// The memory LED panels that some servers carry and software can switch: the driver interface
// that the LED panel test works through, and the search for a machine's panels.
#pragma once

#include <memory>
#include <string>
#include <vector>

class MemoryLedPanel;
using MemoryLedPanels = std::vector<std::unique_ptr<MemoryLedPanel>>;

/// One panel. Destroying it leaves the LEDs as they are, so that a search touches nothing: a
/// caller that switched them restores them first.
class MemoryLedPanel {
public:
    static constexpr const char* kGreen = "Green";
    static constexpr const char* kAmber = "Amber";

    virtual ~MemoryLedPanel() = default;

    /// The panels of the kind that the machine's entry in the system configuration names; none
    /// when it names no kind that this component drives, or when the search fails.
    static MemoryLedPanels FindMemoryLedPanels();

    /// Remembers the LEDs as they are now, for RestoreState.
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    virtual void TurnOnAll(const std::string& colour) = 0;
    virtual void TurnOffAll() = 0;
    /// Lights the colour's LEDs one after another, each for the time given, and leaves them dark.
    virtual void TurnOnInSequence(short milliseconds, const std::string& colour) = 0;
    /// The colours that the panel shows, in the order in which a test shows them.
    virtual std::vector<std::string> GetSupportedColors() = 0;
};
