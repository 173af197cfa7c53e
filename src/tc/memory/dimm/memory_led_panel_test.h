// The interactive test of the memory LED panels: the operator counts how often the LEDs of each
// colour light.
#pragma once

#include "framework/numeric_parameter.h"
#include "framework/parameter.h"
#include "framework/test.h"
#include "host/xml.h"
#include "memory/dimm/memory_led_panel.h"

class TotalMemoryDevice;

/// Lights every panel's LEDs of each colour a random number of times, as flashes or as a walk,
/// and fails at the first colour that the operator counts wrong. The panels end as they began,
/// or the run fails with the error that kept one from it.
class MemoryLedPanelTest : public Stored<MemoryLedPanelTest, Test> {  // CreateCopy, CopyFromPointer
public:
    MemoryLedPanelTest() = default;
    explicit MemoryLedPanelTest(TotalMemoryDevice* device);
    /// The copy keeps the pattern; SetParameters declares the other two again before a run.
    MemoryLedPanelTest(const MemoryLedPanelTest& other);
    MemoryLedPanelTest& operator=(const MemoryLedPanelTest& other);

    /// The test part, then the three parameters in place.
    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "MemoryLedPanelTest"; }
    void SetParameters() override;
    bool DoRun(const XmlObject& command) override;

private:
    /// Shows each colour of the first panel a random number of times, and asks after each.
    void ShowColours(const MemoryLedPanels& panels);
    /// Shows the colour count times in the chosen pattern between the operator's two prompts,
    /// and throws unless the operator counted exactly that.
    void ShowAndAsk(const MemoryLedPanels& panels, const std::string& colour, unsigned int count);

    EnumerationParameter ledPattern;
    NumericParameter<unsigned int> maxCycles;
    NumericParameter<unsigned int> onDuration;
};
