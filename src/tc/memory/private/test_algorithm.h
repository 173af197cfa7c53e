// A memory test algorithm: writes and checks its patterns in one attached chunk.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/parameter.h"
#include "host/persist.h"

class TestAlgorithm : public Persistent {
public:
    void ReadAndWrite(ptstream&, direction, unsigned int) override {}

    /// Returns normally when every word matched; throws MemoryError at the first that did not.
    virtual void TestChunk(void* chunk, size_t bytes) = 0;
    /// The algorithm's own parameters, declared by this call.
    virtual std::vector<Parameter*> GetParameterList() { return {}; }
    /// False for an algorithm that only reads: its faults show only as logged memory errors.
    virtual bool ComparesData() const { return true; }
};
