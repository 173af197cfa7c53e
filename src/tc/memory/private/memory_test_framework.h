// The memory pattern test: walks the tested range chunk by chunk with an allocator and an algorithm.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/numeric_parameter.h"
#include "framework/test.h"
#include "memory/private/allocator.h"
#include "memory/private/logged_memory_errors.h"
#include "memory/private/mem_ecc.h"
#include "memory/private/test_algorithm.h"

class TotalMemoryDevice;

class MemoryTestFramework : public Stored<MemoryTestFramework, Test> {
public:
    MemoryTestFramework();
    MemoryTestFramework(const std::string& name, std::string caption, std::string description,
                        TotalMemoryDevice* device, Allocator* allocator, TestAlgorithm* algorithm);
    MemoryTestFramework(const MemoryTestFramework& other);
    MemoryTestFramework& operator=(const MemoryTestFramework& other);
    ~MemoryTestFramework() override;

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "MemoryTestFramework"; }
    void SetParameters() override;
    bool DoRun(const XmlObject& command) override;

    /// Fails on a memory error that was counted during the run, or that the memory controller
    /// logged; and a run whose algorithm compares nothing fails where no error could be seen.
    void CheckForErrors();
    void SetThreasholdToOne();
    void RestoreThreashold();
    void UpdateProgress(unsigned long long current, unsigned long long start, unsigned long long end);

private:
    /// Makes the decoder of the component's records and the device, where the test has none yet
    /// and both exist.
    void MakeDecoder();

    Allocator* mpAllocator = nullptr;
    TestAlgorithm* mpAlgorithm = nullptr;
    NumericParameter<unsigned long long> mStartAddressParm;
    NumericParameter<unsigned long long> mEndAddressParm;
    NumericParameter<int> mPctTestCoverageParm;
    NumericParameter<int> mChunkSizeParm;
    uint32_t mLastPercent = 0;
    MemEcc* mpMemEcc = nullptr;
    /// The memory error counts as the run began; nothing where the machine keeps none.
    std::optional<MemoryErrorCounts> mCountsAtStart;
    uint32_t mSavedEccThreshold = 0;
    bool mEccThresholdRead = false;
};
