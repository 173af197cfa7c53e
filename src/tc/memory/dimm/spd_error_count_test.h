// What the two SPD error-count tests share: their walk over the DIMMs, the four bytes of each
// DIMM's SPD error log that they verify or clear, and the verdict on each byte. A variant says
// how it reaches the SPD and where a DIMM keeps its log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/parameter.h"
#include "host/hardware.h"
#include "host/xml.h"
#include "memory/coded_test.h"
#include "memory/spd/spd_layout.h"

class MemoryTestComponent;
class TotalMemoryDevice;

/// Verifies that the single-bit and multi-bit error counts and statuses in every readable
/// DIMM's SPD are 0, or clears the groups the operator picks and verifies the writes. One
/// KelError at the end names every byte that failed.
class SpdErrorCountTest : public CodedTest {
public:
    SpdErrorCountTest();
    explicit SpdErrorCountTest(TotalMemoryDevice* device);
    /// The copy starts with parameters of its own, which SetParameters declares before a run.
    SpdErrorCountTest(const SpdErrorCountTest& other) : CodedTest(other) {}
    SpdErrorCountTest& operator=(const SpdErrorCountTest& other) {
        if (this != &other) CodedTest::operator=(other);
        return *this;
    }

    bool LocksDevice() override { return true; }
    void SetParameters() override;
    bool DoRun(const XmlObject& command) override;

    /// The walk: true, or a KelError whose title is the error text and whose description
    /// holds one part for each byte that failed.
    bool ProcessErrors();
    /// Verifies the byte in hand, first writing it unless only verifying; false when it fails,
    /// with the reason added to the error text and the byte to the detail.
    bool SetSPDErrorCountAndStatus(std::string& errorText, std::string& detail);

protected:
    /// How a variant words and compares what it reads.
    struct Reporting {
        uint8_t statusMask;          // the bits of a status byte that count
        const char* mismatchSuffix;  // after the mismatch title
        bool namesErrorType;         // a failing byte's detail begins with the kind of error
        const char* shownSuffix;     // after the value shown
    };
    virtual const Reporting& GetReporting() const = 0;
    /// Where the DIMM whose record it is keeps its log.
    virtual const spd::ErrorLogLayout& LogLayout(const _RESMEM_DIMM_CONFIG& record) const = 0;
    // The byte in hand: `value` written at `offset` of `dimm` on `board`, or read from there;
    // false or nullopt when the SPD did not answer.
    virtual bool WriteLogByte() = 0;
    virtual std::optional<uint8_t> ReadLogByte() = 0;
    /// The debug line of a byte that read back other than expected; compared is what was judged.
    virtual void TraceMiscompare(uint8_t compared) const;

    // The byte in hand.
    uint8_t board = 0;  // 0 the system board, n memory card n
    uint8_t dimm = 0;
    uint8_t offset = 0;
    uint8_t value = 0;  // what is written and expected: always 0
    bool verifyOnly = true;
    BooleanParameter SetDimmSpdSBE;
    BooleanParameter SetDimmSpdMBE;
    BooleanParameter VerifyDimmSpdValue;
    TotalMemoryDevice* mpMemoryDevice = nullptr;
    MemoryTestComponent* mpMemTestComp = nullptr;

private:
    /// Visits the chosen bytes of one DIMM; false when any of them failed.
    bool ProcessDimm(const _RESMEM_DIMM_CONFIG& record, bool singleBit, bool multiBit, std::string& errorText,
                     std::string& detail);
    /// Adds the failing byte in hand to the detail, showing the value.
    void AddFailure(std::string& detail, int shown) const;
};
