// The DIMM temperature test: the thermal sensors of the DIMMs behind the memory board
// controller, against the operator's limits.
#pragma once

#include <optional>

#include "framework/numeric_parameter.h"
#include "host/errors.h"
#include "host/xml.h"
#include "memory/coded_test.h"

class MemDevice;
class MemoryTestComponent;
class TamselController;
class TotalMemoryDevice;

/// Fails when a module's sensor reads outside the operator's limits.
class DimmTemperatureTest : public Stored<DimmTemperatureTest, CodedTest> {  // CreateCopy, CopyFromPointer
public:
    DimmTemperatureTest();
    explicit DimmTemperatureTest(TotalMemoryDevice* device);
    /// The copy starts with limits of its own, which SetParameters declares before a run.
    DimmTemperatureTest(const DimmTemperatureTest& other) : Stored(other) {}
    DimmTemperatureTest& operator=(const DimmTemperatureTest& other) {
        if (this != &other) CodedTest::operator=(other);
        return *this;
    }

    const char* GetRealClassName() const override { return "DimmTemperatureTest"; }
    bool LocksDevice() override { return true; }
    void SetParameters() override;
    bool DoRun(const XmlObject& command) override;

    /// The walk over the DIMMs, each read and given its output line: true, or a KelError for the
    /// first that is out of range or when no module's sensor was read.
    bool ProcessErrors();
    bool GetCardAndDimmCnt(int& cards, int& dimms, int& start);

private:
    /// Reads the DIMM's sensor and judges it: true when it was judged. A module with a size
    /// that is not judged says why in the output; the first out of range is kept in outOfRange.
    bool CheckDimm(TamselController& controller, const MemDevice& record, std::optional<KelError>& outOfRange);

    NumericParameter<int> mVerifyDimmTempMin;
    NumericParameter<int> mVerifyDimmTempMax;
    TotalMemoryDevice* mpMemoryDevice = nullptr;
    MemoryTestComponent* mpMemTestComp = nullptr;
    // The limits of the run in whole degrees Celsius, both included.
    int mMinDimmTemp = 0;
    int mMaxDimmTemp = 0;
};
