/*
 * Checks sleeping, tick timing and clock time against a fake machine whose clock moves only when a
 * test changes its fields. The fixture installs that machine before each of its tests and puts the
 * former one back afterwards, since the functions under test reach it through the installed
 * instance and not through an argument. The elapsed time string is checked without a machine.
 */
#include "host/timing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/machine/machine.h"

namespace {

// A machine whose clock stands still until the test moves it.
class ClockMachine : public host::Machine {
public:
    std::string SmbiosXml() override { return ""; }
    // Only records the request and returns at once; the ticks do not advance.
    void Sleep(unsigned int milliseconds) override { sleeps.push_back(milliseconds); }
    uint64_t Ticks() override { return ticks; }
    uint64_t TicksPerSecond() override { return ticksPerSecond; }
    long ClockTime() override { return clockTime; }

    std::vector<unsigned int> sleeps;
    uint64_t ticks = 0;
    uint64_t ticksPerSecond = 1000000;
    long clockTime = 0;
};

class Timing : public testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<ClockMachine>();
        // The plain pointer is taken before ownership moves to the host, and is good only until
        // TearDown installs the former machine.
        machine = owned.get();
        previous = host::InstallMachine(std::move(owned));
    }
    void TearDown() override { host::InstallMachine(std::move(previous)); }

    ClockMachine* machine = nullptr;

private:
    std::unique_ptr<host::Machine> previous;
};

TEST_F(Timing, SleepWaitsOnTheMachineAndNotForWrappedValues) {
    SleepMS(250);
    SleepMS(-1);
    // As a 16-bit value 40000 wraps to 40000 - 65536 = -25536. Like -1 and 0, it must not reach
    // the machine as a wait.
    SleepMS(static_cast<short>(40000));
    SleepMS(0);
    EXPECT_EQ(machine->sleeps, std::vector<unsigned int>{250});
}

TEST_F(Timing, TimerMeasuresTheMachineClockInSeconds) {
    machine->ticks = 5000000;
    const TickTimer timer;
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0);
    machine->ticks += 2500000;
    EXPECT_EQ(timer.GetElapsedTicks(), 2500000u);
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds(), 2.5);

    TickTimer copy = timer;
    copy.Start();
    machine->ticks += 1000000;
    EXPECT_DOUBLE_EQ(copy.GetElapsedSeconds(), 1.0);
    // Restarting the copy leaves the original's start alone: 2.5 s and another 1000000 ticks make
    // 3.5 s.
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds(), 3.5);
}

TEST_F(Timing, TimerKeepsItsUnitOnAMachineThatCountsOtherwise) {
    machine->ticksPerSecond = 1000;
    const TickTimer timer;
    machine->ticks += 2500;
    // The ticks are divided by the machine's own rate: 2500 / 1000 = 2.5.
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds(), 2.5);
}

TEST_F(Timing, ClockTimeIsTheMachines) {
    machine->clockTime = 1234567890;
    EXPECT_EQ(GetClockTime(), 1234567890);
}

TEST(ElapsedTimeString, IsHoursMinutesSeconds) {
    const struct {
        unsigned long seconds;
        const char* text;
    } cases[] = {{0, "0:00:00"}, {59, "0:00:59"}, {3600, "1:00:00"}, {3661, "1:01:01"}, {90000, "25:00:00"}};
    // Hours are not carried into days: 90000 s is 25 * 3600.
    for (const auto& c : cases) EXPECT_EQ(GetElapsedTimeString(c.seconds), c.text) << c.seconds;
}

}  // namespace
