// The self test's construction, stored form, parameters, its two runs and the variables that
// tell them apart.
#include "memory/dimm/mem_bist_test.h"

#include <algorithm>
#include <iterator>

#include "host/text.h"
#include "memory/dimm/mem_bist_firmware.h"
#include "memory/memxml.h"
#include "memory/total_memory_device.h"

ClassRegistrar<MemBistTest> MemBistTestClassRegistrar;

namespace {

constexpr int kMinCount = 1, kMaxCount = membist::kCountMask;

}  // namespace

MemBistTest::MemBistTest(TotalMemoryDevice* device) : Stored(memxml::membistTest, device) {
    caption = Translate("ROM Based Memory test");
    description = Translate("This test launches the low level DIMM ROM Based Memory Test.");
    interactive = singleThread = fieldtest = romTest = true;
}

void MemBistTest::SetParameters() {
    SetRetries(0);
    runMeNow = PreviouslyRan();
    membistTimeBased.Set(memxml::membistTimeBased, Translate("Time Based"),
                         Translate("Selecting this parameter will cause the MEMBIST tests to run based on time. If "
                                   "not selected, they will be run based on a loop count."),
                         false);
    AddParameter(&membistTimeBased);
    membistTimeOrLoop.Set(memxml::membistTimeOrLoop, Translate("Time or Loop Count"),
                          Translate("Time (10 min interval) or Loop Count (1-127)"), kMinCount, kMinCount, kMaxCount);
    AddParameter(&membistTimeOrLoop);
    membistSeed.Set(memxml::membistSeed, Translate("MEMBIST Seed"),
                    Translate("Seed used to initialize the MEMBIST random number generator."), 0u, 0u, 0xFFFFFFFFu);
    AddParameter(&membistSeed);
}

bool MemBistTest::DoRun(const XmlObject&) {
    SetRetries(0);
    // A code stored by an earlier result run was that run's verdict, not this one's.
    errorCode = kNoFailure;
    if (runMeNow) {
        GetResultsFromRom();
    } else {
        RunRomBasedTests();
    }
    SetProgress(100, 100);
    return errorCode == kNoFailure;
}

// A variable that is missing, empty or all zeros says nothing.
bool MemBistTest::PreviouslyRan() {
    return std::any_of(std::begin(membist::kSelfTestSet), std::end(membist::kSelfTestSet), [](const char* name) {
        const membist::VariableBytes bytes = membist::ReadVariable(name);
        return std::any_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte != 0; });
    });
}

// Every variable is tried, so that one the firmware keeps does not keep the others too.
bool MemBistTest::ClearEVs() {
    bool cleared = true;
    for (const char* name : membist::kSelfTestSet) cleared = membist::WriteVariable(name, {}) && cleared;
    return cleared;
}
