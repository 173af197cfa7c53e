// What the two SPD error-count tests share: their walk over the DIMMs, the four bytes of each
// DIMM's SPD error log that they verify or clear, and the verdict on each byte. A variant says
// how it reaches the SPD and where a DIMM keeps its log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/parameter.h"
#include "host/hardware.h"
#include "host/xml.h"
#include "memory/coded_test.h"
#include "memory/spd/spd_layout.h"

class MemDevice;
class MemoryTestComponent;
class TotalMemoryDevice;

/// Verifies that the single-bit and multi-bit error counts and statuses in every readable
/// DIMM's SPD are 0, or clears the groups the operator picks and verifies the writes. One
/// KelError at the end names every byte that holds an error, and once for each module the bytes
/// that could not be written or read; a run that finds no readable DIMM fails.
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

    /// The walk: true, or a KelError whose title says what failed and whose description holds
    /// a part for each byte that read back wrong and for each module with bytes out of reach.
    bool ProcessErrors();
    /// Verifies the byte in hand, first writing it unless only verifying; false when it fails.
    /// A byte that read back wrong is added to the detail; one that could not be written or
    /// read is kept for its module's part.
    bool SetSPDErrorCountAndStatus(std::string& detail);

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
    bool ProcessDimm(const _RESMEM_DIMM_CONFIG& record, bool singleBit, bool multiBit, std::string& detail);
    /// "Card=01, DIMM=02, ": the module in hand, with its name after the numbers where another
    /// module has them too.
    std::string ModuleText() const;
    /// Adds the byte in hand, which read back other than 0, to the detail, showing the value.
    void AddMismatch(std::string& detail, int shown) const;
    /// Adds the module in hand's bytes that could not be reached, if any, to the detail.
    void AddOutOfReach(std::string& detail, const std::vector<uint8_t>& offsets, const char* what) const;
    /// The title of the run's error: a byte that read back wrong is the news, else what could
    /// not be done.
    std::string ErrorTitle() const;

    // The record of the module in hand, set for each module of the walk.
    const MemDevice* mModule = nullptr;
    // The module in hand's bytes that could not be written, and those that could not be read.
    std::vector<uint8_t> mUnwritten, mUnread;
    // What failed in the run so far.
    bool mMismatched = false, mAnyUnwritten = false, mAnyUnread = false;
};
