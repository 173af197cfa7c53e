// A test that keeps the code of the failure its last run found.
#pragma once

#include <cstdint>

#include "framework/test.h"
#include "host/persist.h"

/// Stores the failure code after the Test part. A copy takes the Test part and the code; a
/// derived test whose copy starts its own parameters and run state copies this part alone.
class CodedTest : public Test {
public:
    using Test::Test;

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int) override {
        Test::ReadAndWrite(stream, dir, 0);
        Transfer(stream, dir, errorCode);
    }

    uint32_t GetErrorCode() const { return errorCode; }

protected:
    uint32_t errorCode = 0;
};
