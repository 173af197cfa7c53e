// The read test: reads the whole chunk once and compares nothing. What the reads provoke, the
// memory controller logs, and the driver's ECC check after the run reports it; where nothing
// logs such errors, the test is not offered.
#pragma once

#include "host/persist.h"
#include "memory/private/test_algorithm.h"

class SequentialReadAlgorithm final : public Stored<SequentialReadAlgorithm, TestAlgorithm> {
public:
    const char* GetRealClassName() const override { return "SequentialReadAlgorithm"; }
    void TestChunk(void* chunk, size_t bytes) override;
    bool ComparesData() const override { return false; }
};
