#include "memory/dimm/memory_led_panel_test.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/errors.h"
#include "host/random.h"
#include "host/text.h"
#include "host/timing.h"
#include "memory/memxml.h"
#include "memory/total_memory_device.h"

ClassRegistrar<MemoryLedPanelTest> MemoryLedPanelTestClassRegistrar;

namespace {

constexpr const char* kNotSupported = "Memory LED Panel Test not supported on this system";
constexpr const char* kNoColours = "Unable to determine supported colors for memory LED panel";
constexpr const char* kWrongCount = "Memory LEDs failed to illuminate the correct number of times";

constexpr unsigned int kDefaultCycles = 5, kMinCycles = 2, kMaxCycles = 10;
// How long one LED state lasts, in milliseconds; it reaches the panels as a short.
constexpr unsigned int kDefaultOnMs = 500, kMinOnMs = 100, kMaxOnMs = 2000;
// Between the operator's OK and the first cycle, so that the operator is watching.
constexpr short kLeadInMs = 3000;

void Flash(const MemoryLedPanels& panels, const std::string& colour, short onMs) {
    for (const auto& panel : panels) panel->TurnOnAll(colour);
    SleepMS(onMs);
    for (const auto& panel : panels) panel->TurnOffAll();
    SleepMS(onMs);
}

// The panels walk one after the other; each walk ends dark, so the next needs no pause.
void Walk(const MemoryLedPanels& panels, const std::string& colour, short onMs) {
    for (const auto& panel : panels) panel->TurnOnInSequence(onMs, colour);
}

struct LedPattern {
    const char* name;
    const char* caption;
    /// Asked before the cycles, with the colour as the panels name it.
    const char* warning;
    /// Asked after them, with the colour translated.
    const char* question;
    void (*cycle)(const MemoryLedPanels& panels, const std::string& colour, short onMs);
};

// The first is the default.
const LedPattern kPatterns[] = {
    {memxml::flashingLedPattern, "Flashing LED Pattern",
     "Prepare to count the number of times the %s memory LEDs flash. Test will start 3 seconds after clicking OK.",
     "How many times did the %s LEDs flash?", &Flash},
    {memxml::sequentialLedPattern, "Sequential LED Pattern",
     "Prepare to count the number of times the %s memory LEDs illuminate in sequence. Test will start 3 seconds "
     "after clicking OK.",
     "How many times did the %s LEDs light up in sequence?", &Walk},
};

// The parse admits only the patterns' names, and the empty text gives the default.
const LedPattern& FindPattern(const std::string& name) {
    const auto found = std::find_if(std::begin(kPatterns), std::end(kPatterns),
                                    [&](const LedPattern& pattern) { return name == pattern.name; });
    return found == std::end(kPatterns) ? kPatterns[0] : *found;
}

/// "1" up to the limit, then "Fail", which no count matches.
std::vector<std::string> Answers(unsigned int cycleLimit) {
    std::vector<std::string> answers;
    for (unsigned int count = 1; count <= cycleLimit; ++count) answers.push_back(strprintf("%u", count));
    answers.push_back(Translate("Fail"));
    return answers;
}

/// The count that the reply chose: the option's position plus one. A reply without a whole
/// number chose nothing, and counts nothing.
std::optional<unsigned int> ChosenCount(const std::string& reply) {
    unsigned int position = 0;
    const char* end = reply.data() + reply.size();
    const auto [stop, error] = std::from_chars(reply.data(), end, position);
    if (error != std::errc() || stop != end) return std::nullopt;
    return position + 1;
}

// Each panel is given back even when another cannot be; then the first that could not be fails
// the run, since its LEDs still show the test's pattern.
void RestoreAll(const MemoryLedPanels& panels) {
    std::exception_ptr first;
    for (const auto& panel : panels) {
        try {
            panel->RestoreState();
        } catch (...) {
            dbgprintf("quenl line %d, a memory LED panel could not be restored\n", __LINE__);
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace

MemoryLedPanelTest::MemoryLedPanelTest(TotalMemoryDevice* device) : Stored(memxml::ledPanelTest, device) {}

MemoryLedPanelTest::MemoryLedPanelTest(const MemoryLedPanelTest& other) : Stored(other), ledPattern(other.ledPattern) {}

MemoryLedPanelTest& MemoryLedPanelTest::operator=(const MemoryLedPanelTest& other) {
    Test::operator=(other);
    ledPattern = other.ledPattern;
    maxCycles = {};
    onDuration = {};
    return *this;
}

void MemoryLedPanelTest::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    Test::ReadAndWrite(stream, dir, 0);
    Transfer(stream, dir, ledPattern, maxCycles, onDuration);
}

void MemoryLedPanelTest::SetParameters() {
    caption = Translate("Memory LED Panel Test");
    description = Translate("Interactively tests all the memory LEDs");
    interactive = complete = singleThread = true;

    // Declared afresh each time, so that the options are listed once however often it runs.
    ledPattern = EnumerationParameter();
    ledPattern.Set(memxml::ledPattern, Translate("LED Pattern"), Translate("LED Pattern"), kPatterns[0].name);
    for (const LedPattern& pattern : kPatterns)
        ledPattern.AddOption(pattern.name, Translate(pattern.caption), Translate(pattern.caption));
    AddParameter(&ledPattern);
    maxCycles.Set(memxml::maxCycles, Translate("Maximum Cycles"), Translate("Maximum Cycles"), kDefaultCycles,
                  kMinCycles, kMaxCycles);
    AddParameter(&maxCycles);
    onDuration.Set(memxml::onDuration, Translate("\"On\" Duration"),
                   Translate("The time each LED will illuminate (in milliseconds)"), kDefaultOnMs, kMinOnMs, kMaxOnMs);
    AddParameter(&onDuration);
}

bool MemoryLedPanelTest::DoRun(const XmlObject&) {
    const MemoryLedPanels panels = MemoryLedPanel::FindMemoryLedPanels();
    if (panels.empty()) throw KelError(kNotSupported, "", "");
    // Nothing is switched before every panel is saved, so a save that fails needs no restoring.
    for (const auto& panel : panels) panel->SaveState();
    // However the run ends, a wrong count and a host error included, the LEDs end as they began;
    // a panel that cannot be restored ends the run with its error.
    try {
        ShowColours(panels);
    } catch (...) {
        RestoreAll(panels);
        throw;
    }
    RestoreAll(panels);
    return true;
}

void MemoryLedPanelTest::ShowColours(const MemoryLedPanels& panels) {
    cRandomNumber random(static_cast<uint32_t>(TickTimer::GetCurrentTimeInTicks()));
    // The first panel speaks for all: a machine's panels are of one kind.
    const std::vector<std::string> colours = panels.front()->GetSupportedColors();
    if (colours.empty()) throw KelError(kNoColours, "", "");
    for (const std::string& colour : colours)
        ShowAndAsk(panels, colour, random.GetRandomNumber(maxCycles.GetValue() - 1) + 1);
}

void MemoryLedPanelTest::ShowAndAsk(const MemoryLedPanels& panels, const std::string& colour, unsigned int count) {
    const LedPattern& pattern = FindPattern(ledPattern.GetValue());
    const auto onMs = static_cast<short>(onDuration.GetValue());
    for (const auto& panel : panels) panel->TurnOffAll();
    PromptUser(strprintf(Translate(pattern.warning).c_str(), colour.c_str()), "OK");
    // Canceled while it asked: nobody is watching, and the panels stay dark.
    EndIfCanceled();
    SleepMS(kLeadInMs);
    for (unsigned int cycle = 0; cycle < count; ++cycle) pattern.cycle(panels, colour, onMs);

    std::vector<std::string> answers = Answers(maxCycles.GetValue());
    const std::string reply = PromptUserText(strprintf(Translate(pattern.question).c_str(), Translate(colour).c_str()),
                                             answers, "button", "500", "200");
    if (ChosenCount(reply) == count) return;
    dbgprintf("quenl line %d, %s LEDs shown %u times, the operator answered \"%s\"\n", __LINE__, colour.c_str(), count,
              reply.c_str());
    throw KelError(kWrongCount, "", "");
}
