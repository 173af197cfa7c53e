// A test that does what its command asks, so that every outcome of a run can be had at will.
#pragma once

#include <string>

#include "framework/parameter.h"
#include "framework/test.h"

/// The command's "outcome" attribute says what the body does: "pass" (the default), "fail",
/// "throw" a KelError, "prompt" the operator (passing when the first button is chosen), "wait"
/// until the test is canceled, or "stop": fail every try but the last, and on the last wait
/// until the test is canceled and report it with the error "Canceled", as a pattern test does,
/// or "recover": fail the first try with an error whose text says "failed", and pass the next.
/// It is declared as a parameter, so that a host that checks the names it sends against the
/// test's description may send it.
class MinimalTest : public Stored<MinimalTest, Test> {
public:
    explicit MinimalTest(Device* device);
    MinimalTest() = default;

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "MinimalTest"; }
    void SetParameters() override { AddParameter(&outcome); }
    bool DoRun(const XmlObject& command) override;

    unsigned int Runs() const { return runs; }
    const std::string& LastOutcome() const { return lastOutcome; }

private:
    static EnumerationParameter Outcomes();
    bool WaitForCancel();
    bool StopOnTheLastTry();

    EnumerationParameter outcome = Outcomes();

    unsigned int runs = 0;
    std::string lastOutcome;
};
