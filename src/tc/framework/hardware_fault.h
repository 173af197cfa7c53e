// An error that the hardware itself showed, such as a word that read back other than written.
#pragma once

#include "host/errors.h"

/// Thrown by a test body for a fault that trying again cannot cure: a test run fails with it on
/// whatever try it came, where any other error of the body would be tried again. Caught as a
/// KelError, it reads as the error that it was made from.
class HardwareFault : public KelError {
public:
    explicit HardwareFault(const KelError& error) : KelError(error) {}
};
