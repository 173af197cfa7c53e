// The memory LED panels and their test, on simulated panels that an operator in the test watches:
// it counts what each panel showed and answers as a person who saw it would.
#include "memory/dimm/memory_led_panel_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/scope_exit.h"
#include "framework/test_component.h"
#include "host/errors.h"
#include "host/machine/simulated/led_record.h"
#include "host/names.h"
#include "host/persist.h"
#include "host/text.h"
#include "host/xml.h"
#include "memory/dimm/memory_led_panel.h"
#include "memory/dimm/pci_memory_led_panel.h"
#include "memory/dimm/port_memory_led_panel.h"
#include "memory/support/dimm_bench.h"

namespace {

using dimm_bench::Outcome;
using host::LedPanelSighting;
using host::LedPicture;
using memory_test::FileBytes;
using testing::AllOf;
using testing::ElementsAre;
using testing::Ge;
using testing::Le;
using testing::Optional;

constexpr char kWrongCount[] = "Memory LEDs failed to illuminate the correct number of times";
constexpr char kNotSupported[] = "Memory LED Panel Test not supported on this system";

constexpr char kMachineId[] = "id='0x0A2C'";
// Two panels behind PCI registers, the first showing one green LED, and one behind the ports
// with LEDs lit in three banks, so that a panel left dark after a run shows.
constexpr char kPciPanels[] = "<pciLedPanel device='0x0B' value='0x11'/><pciLedPanel device='0x0F'/>";
constexpr char kPortPanel[] = "<portLedPanel banks='01 80 00 FF'/>";

/// The configuration's entry for the machine, naming the panel type.
std::string Entry(const std::string& type) {
    return "<sysconf><SYSTEM key='A2C'><APPARATUS name='memoryLedPanel' type='" + type + "'/></SYSTEM></sysconf>";
}

bool AnyLit(const LedPanelSighting& sighting, const LedPicture& picture, const std::string& colour) {
    for (size_t led = 0; led < picture.size(); ++led) {
        if (picture[led] && sighting.colours[led] == colour) return true;
    }
    return false;
}

/// How often the colour's LEDs went from all dark to any lit.
unsigned int Flashes(const LedPanelSighting& sighting, const std::string& colour) {
    unsigned int flashes = 0;
    for (size_t i = 1; i < sighting.pictures.size(); ++i) {
        if (AnyLit(sighting, sighting.pictures[i], colour) && !AnyLit(sighting, sighting.pictures[i - 1], colour))
            ++flashes;
    }
    return flashes;
}

/// How often the colour's LEDs lit one after another; nullopt unless each lit as often as the
/// others and never two of them at once.
std::optional<unsigned int> Walks(const LedPanelSighting& sighting, const std::string& colour) {
    std::vector<unsigned int> lightings(sighting.colours.size());
    for (size_t i = 1; i < sighting.pictures.size(); ++i) {
        const LedPicture& now = sighting.pictures[i];
        const LedPicture& before = sighting.pictures[i - 1];
        const auto lit = std::count_if(now.begin(), now.end(), [&, led = size_t{0}](bool on) mutable {
            return on && sighting.colours[led++] == colour;
        });
        if (lit > 1) return std::nullopt;
        for (size_t led = 0; led < now.size(); ++led) lightings[led] += now[led] && !before[led];
    }
    std::optional<unsigned int> walks;
    for (size_t led = 0; led < lightings.size(); ++led) {
        if (sighting.colours[led] != colour) continue;
        if (walks && *walks != lightings[led]) return std::nullopt;
        walks = lightings[led];
    }
    return walks;
}

/// One prompt of a run, and the count that the operator saw when it was a question.
struct Asked {
    std::string text;
    std::vector<std::string> options;
    std::optional<unsigned int> seen;
};

std::string ColourAskedAbout(const std::string& question) {
    return question.find(MemoryLedPanel::kGreen) != std::string::npos ? MemoryLedPanel::kGreen : MemoryLedPanel::kAmber;
}

class LedPanels : public dimm_bench::Bench {
protected:
    LedPanels() {
        sCurrent = this;
        component.SetCallback(&Callback);
    }
    ~LedPanels() override { sCurrent = nullptr; }

    /// The reply's value for the count that the operator saw (none when the panels did not
    /// agree); nullopt for a reply without a value.
    using Answer = std::function<std::optional<std::string>(std::optional<unsigned int> seen, size_t options)>;

    static std::optional<std::string> Truthfully(std::optional<unsigned int> seen, size_t options) {
        const size_t fail = options - 1;
        return std::to_string(seen && *seen != 0 ? *seen - 1 : fail);
    }

    /// A factory machine with the configuration's entry and the panels.
    void Install(const std::string& type, const std::string& panels) {
        Describe(std::string(kMachineId) + " factory='1'", Entry(type) + panels);
    }

    Outcome RunLedTest(const std::string& attributes) {
        auto* test = new MemoryLedPanelTest(&device);
        device.AddTest(test);
        asked.clear();
        return Run(*test, attributes);
    }

    std::vector<const Asked*> Questions() const {
        std::vector<const Asked*> questions;
        for (const Asked& each : asked)
            if (each.options.size() > 1) questions.push_back(&each);
        return questions;
    }

    /// What each panel shows now.
    std::vector<LedPicture> Shown() {
        std::vector<LedPicture> shown;
        for (const LedPanelSighting& sighting : machine->LookAtLedPanels()) shown.push_back(sighting.pictures.back());
        return shown;
    }

    Answer answer = &Truthfully;
    /// Called at each warning, as the operator starts to watch.
    std::function<void()> warned;
    std::vector<Asked> asked;

private:
    /// What every panel showed of the colour since the warning, when the panels agree.
    std::optional<unsigned int> Seen(const std::string& question) {
        const std::string colour = ColourAskedAbout(question);
        const bool flashing = question.find("flash") != std::string::npos;
        std::optional<unsigned int> seen;
        bool agreed = true;
        for (const LedPanelSighting& sighting : machine->LookAtLedPanels()) {
            const std::optional<unsigned int> count = flashing ? Flashes(sighting, colour) : Walks(sighting, colour);
            agreed = agreed && count && (!seen || *seen == *count);
            seen = count;
        }
        return agreed ? seen : std::nullopt;
    }

    // The warning is where the operator starts to watch; a question is where it counts.
    static char* Callback(const char* text) {
        LedPanels& self = *sCurrent;
        const XmlObject event(text);
        if (event.GetTag() != xmldef::diagPrompt) return nullptr;
        self.asked.push_back({event.GetContent(), {}, std::nullopt});
        Asked& prompt = self.asked.back();
        for (const XmlObject& option : event.Children())
            prompt.options.push_back(option.GetAttributeValue(xmldef::caption, ""));
        std::optional<std::string> value = "0";
        if (prompt.options.size() == 1) {
            self.machine->LookAtLedPanels();
            if (self.warned) self.warned();
        } else {
            prompt.seen = self.Seen(prompt.text);
            value = self.answer(prompt.seen, prompt.options.size());
        }
        return stringdup((value ? "<reply value='" + *value + "'/>" : std::string("<reply/>")).c_str());
    }

    static inline LedPanels* sCurrent = nullptr;
};

std::vector<std::string> Answers(unsigned int maxCycles) {
    std::vector<std::string> answers;
    for (unsigned int count = 1; count <= maxCycles; ++count) answers.push_back(std::to_string(count));
    answers.push_back("Fail");
    return answers;
}

TEST_F(LedPanels, AnOperatorWhoCountsPassesEitherPatternOnEitherKindOfPanel) {
    const struct {
        const char* type;
        const char* panels;
        const char* pattern;
        unsigned int maxCycles;
        std::vector<std::string> colours;
    } cases[] = {
        {"DraskenLedPanel", kPciPanels, "flashingLedPattern", 2, {"Green", "Amber"}},
        {"DraskenLedPanel", kPciPanels, "sequentialLedPattern", 10, {"Green", "Amber"}},
        {"VelmorLedPanel", kPortPanel, "flashingLedPattern", 10, {"Amber"}},
        {"VelmorLedPanel", kPortPanel, "sequentialLedPattern", 2, {"Amber"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.pattern);
        Install(c.type, c.panels);
        const std::vector<LedPicture> before = Shown();
        const Outcome outcome = RunLedTest(strprintf("ledPattern='%s' maxCycles='%u'", c.pattern, c.maxCycles));
        EXPECT_EQ(outcome.state, "passed") << outcome.errorTitle;
        std::vector<std::string> colours;
        for (const Asked* question : Questions()) {
            colours.push_back(ColourAskedAbout(question->text));
            EXPECT_THAT(question->seen, Optional(AllOf(Ge(1u), Le(c.maxCycles))));
            EXPECT_EQ(question->options, Answers(c.maxCycles));
        }
        EXPECT_EQ(colours, c.colours);
        EXPECT_EQ(asked.size(), 2 * c.colours.size());
        EXPECT_EQ(Shown(), before);
    }
}

TEST_F(LedPanels, TheServerOffersTheTestAndPassesIt) {
    Load(QUENLAR_MACHINES_DIR "/server.xml");
    TotalMemoryDevice& server = Identify();
    ::Test* test = server.FindTest("ledPanelTest");
    ASSERT_NE(test, nullptr);
    EXPECT_THAT(machine->LookAtLedPanels(),
                ElementsAre(testing::Field(&LedPanelSighting::pictures, testing::SizeIs(1))))
        << "the identification switched the panel";
    EXPECT_EQ(Run(*test).state, "passed");
}

/// How often the debug output told the panel going from dark to lit: what a person who reads it
/// counts.
unsigned int FlashesTold(const std::string& debugOutput, const std::string& panel) {
    const std::string told = panel + " shows ";
    unsigned int flashes = 0;
    bool lit = false;
    std::istringstream lines(debugOutput);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(told, 0) != 0) continue;
        const bool now = line.find_first_not_of(". ", told.size()) != std::string::npos;
        flashes += now && !lit ? 1 : 0;
        lit = now;
    }
    return flashes;
}

// A person who runs a simulated machine counts the flashes that the debug output tells.
TEST_F(LedPanels, APersonCanCountTheFlashesFromTheDebugOutput) {
    const struct {
        const char* machine;  // a file of machines/, or none for the two PCI panels
        const char* panel;
    } cases[] = {
        {QUENLAR_MACHINES_DIR "/server.xml", "LED panel at ports 0xC00-0xC03"},
        {"", "LED panel at PCI 0:0F.1"},
    };
    EnableDebugOutput(true);
    const ScopeExit quiet{[] { EnableDebugOutput(false); }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        if (*c.machine == '\0') {
            Install("DraskenLedPanel", kPciPanels);
        } else {
            Load(c.machine);
        }
        warned = [] {
            testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
        };
        answer = [&](std::optional<unsigned int>, size_t options) {
            const std::string debugOutput = testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
            return Truthfully(FlashesTold(debugOutput, c.panel), options);
        };
        testing::internal::CaptureStderr();
        const Outcome outcome = RunLedTest("maxCycles='10'");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome.state, "passed") << outcome.errorTitle;
    }
}

// Each leaves the first panel's green LED dark after the question, unless it is restored.
TEST_F(LedPanels, AFailedRunEndsWithTheLedsAsTheyBegan) {
    const struct {
        const char* name;
        const char* pattern;
        Answer answer;
        const char* errorTitle;
    } cases[] = {
        {"one more than shown", "flashingLedPattern",
         [](std::optional<unsigned int> seen, size_t) { return std::to_string(seen.value_or(0)); }, kWrongCount},
        {"Fail", "sequentialLedPattern",
         [](std::optional<unsigned int>, size_t options) { return std::to_string(options - 1); }, kWrongCount},
        {"the host fails", "flashingLedPattern",
         [](std::optional<unsigned int>, size_t) -> std::optional<std::string> { throw KelError("Host gone", "", ""); },
         "Host gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install("DraskenLedPanel", kPciPanels);
        const std::vector<LedPicture> before = Shown();
        answer = c.answer;
        const Outcome outcome = RunLedTest(strprintf("ledPattern='%s'", c.pattern));
        EXPECT_EQ(outcome.state, "failed");
        EXPECT_EQ(outcome.errorTitle, c.errorTitle);
        // Green comes first, and amber is not shown after it.
        ASSERT_EQ(Questions().size(), 1u);
        EXPECT_EQ(ColourAskedAbout(Questions().front()->text), "Green");
        EXPECT_EQ(Shown(), before);
    }
}

/// PCI panels of which one stops taking writes once armed, as the run restores it.
class FailingPanel : public host::SimulatedMachine {
public:
    using SimulatedMachine::SimulatedMachine;

    static constexpr int kFailingDevice = 0x0B;

    void WritePciConfig(int bus, int device, int function, int offset, int width, uint32_t value) override {
        if (armed && device == kFailingDevice) throw KelError("PCI configuration write refused", "", "");
        SimulatedMachine::WritePciConfig(bus, device, function, offset, width, value);
    }

    bool armed = false;
};

// The panel that cannot be restored fails the run, whatever the operator answered, after the
// other has been restored.
TEST_F(LedPanels, APanelThatCannotBeRestoredFailsTheRun) {
    const struct {
        const char* name;
        Answer answer;
    } cases[] = {
        {"counted right", &Truthfully},
        {"Fail", [](std::optional<unsigned int>, size_t options) { return std::to_string(options - 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto played =
            std::make_unique<FailingPanel>(WriteDescription(std::string("<machine ") + kMachineId + " factory='1'>" +
                                                            Entry("DraskenLedPanel") + kPciPanels + "</machine>"));
        FailingPanel& failing = *played;
        Play(std::move(played));
        const std::vector<LedPicture> before = Shown();
        // After the amber question, or a Fail, nothing more is shown: what is written then
        // restores the panels.
        answer = [&](std::optional<unsigned int> seen, size_t options) {
            std::optional<std::string> chosen = c.answer(seen, options);
            failing.armed =
                ColourAskedAbout(asked.back().text) == MemoryLedPanel::kAmber || chosen == std::to_string(options - 1);
            return chosen;
        };
        const Outcome outcome = RunLedTest("");
        EXPECT_EQ(outcome.state, "failed");
        EXPECT_EQ(outcome.errorTitle, "PCI configuration write refused");
        const std::vector<LedPicture> after = Shown();
        ASSERT_EQ(after.size(), 2u);
        EXPECT_NE(after[0], before[0]) << "the failing panel is left as the test switched it";
        EXPECT_EQ(after[1], before[1]);
    }
}

// The count is random; with at most two cycles, some run soon shows green once, where a reply
// without a number read as option 0 would pass.
TEST_F(LedPanels, AReplyWithoutANumberCountsNothing) {
    const std::optional<std::string> replies[] = {std::nullopt, "", "one", "0x"};
    for (const std::optional<std::string>& reply : replies) {
        SCOPED_TRACE(reply.value_or("(none)"));
        Install("DraskenLedPanel", kPciPanels);
        answer = [&](std::optional<unsigned int>, size_t) { return reply; };
        bool shownOnce = false;
        for (int run = 0; run < 64 && !shownOnce; ++run) {
            const Outcome outcome = RunLedTest("maxCycles='2'");
            EXPECT_EQ(outcome.errorTitle, kWrongCount);
            shownOnce = Questions().front()->seen == 1u;
        }
        EXPECT_TRUE(shownOnce);
    }
}

TEST_F(LedPanels, WithoutAPanelTheRunFailsBeforeAnyPrompt) {
    Describe(std::string(kMachineId) + " factory='1'", kPortPanel);
    const Outcome outcome = RunLedTest("");
    EXPECT_EQ(outcome.state, "failed");
    EXPECT_EQ(outcome.errorTitle, kNotSupported);
    EXPECT_TRUE(asked.empty());
}

TEST_F(LedPanels, TheSearchFindsThePanelsThatTheConfigurationNamesAndSwitchesNone) {
    const std::string noType = "<sysconf><SYSTEM key='A2C'><APPARATUS name='memoryLedPanel'/></SYSTEM></sysconf>";
    const std::string everyProbedDevice =
        "<pciLedPanel device='0x09'/><pciLedPanel device='0x0B'/><pciLedPanel device='0x0D'/>"
        "<pciLedPanel device='0x0F'/>";
    const struct {
        const char* name;
        std::string attributes;
        std::string elements;
        std::vector<std::string> kinds;
    } cases[] = {
        {"no entry", kMachineId, kPortPanel, {}},
        {"no machine id", "", Entry("VelmorLedPanel") + kPortPanel, {}},
        {"another machine's entry", "id='0x0A2D'", Entry("VelmorLedPanel") + kPortPanel, {}},
        {"no type", kMachineId, noType + kPortPanel, {}},
        {"the type in another case", kMachineId, Entry("velmorLedPanel") + kPortPanel, {}},
        {"the port panel", kMachineId, Entry("VelmorLedPanel") + kPortPanel, {"ports"}},
        {"no PCI panel answers", kMachineId, Entry("DraskenLedPanel") + kPortPanel, {}},
        {"a PCI panel at a device not probed",
         kMachineId,
         Entry("DraskenLedPanel") + "<pciLedPanel device='0x0A'/><pciLedPanel device='0x0D'/>",
         {"PCI"}},
        {"every device probed", kMachineId, Entry("DraskenLedPanel") + everyProbedDevice, {"PCI", "PCI", "PCI", "PCI"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Describe(c.attributes, c.elements);
        std::vector<std::string> kinds;
        for (const auto& panel : MemoryLedPanel::FindMemoryLedPanels()) {
            if (dynamic_cast<DraskenLedPanel*>(panel.get()) != nullptr) kinds.push_back("PCI");
            if (dynamic_cast<VelmorLedPanel*>(panel.get()) != nullptr) kinds.push_back("ports");
        }
        EXPECT_EQ(kinds, c.kinds);
        for (const LedPanelSighting& sighting : machine->LookAtLedPanels()) EXPECT_EQ(sighting.pictures.size(), 1u);
    }
}

TEST_F(LedPanels, DeclaringTheParametersAgainListsEachOptionOnce) {
    Install("VelmorLedPanel", kPortPanel);
    auto* test = new MemoryLedPanelTest(&device);
    device.AddTest(test);
    Run(*test);
    Run(*test);
    XmlObject description(test->GetXmlString());
    std::vector<std::string> parameters, options;
    for (const XmlObject* parameter : description.FindObjects(xmldef::parameter)) {
        parameters.push_back(parameter->GetAttributeValue(xmldef::name, ""));
        for (const XmlObject& option : parameter->Children())
            options.push_back(option.GetAttributeValue(xmldef::name, ""));
    }
    EXPECT_THAT(parameters, ElementsAre(xmldef::retries, "ledPattern", "maxCycles", "onDuration"));
    EXPECT_THAT(options, ElementsAre("flashingLedPattern", "sequentialLedPattern"));
}

// The state file holds the test part and then the three parameters whole, the values of the last
// run among them; a device that owns the test restores it as it was.
TEST_F(LedPanels, SurvivesTheStateFileWithItsParameters) {
    MemoryLedPanelTest alone;
    alone.SetParameters();
    alone.GetParameterList().Parse(XmlObject("<runTest ledPattern='sequentialLedPattern'/>"));
    memory_test::WriteWholeAndTestPart(alone, "whole", "part");
    const std::string stored = FileBytes("whole");
    const std::string testPart = FileBytes("part");
    const size_t parameters = stored.find(testPart) + testPart.size();
    ASSERT_EQ(stored.find(testPart), 1 + 4 + std::string("MemoryLedPanelTest").size());
    const size_t value = stored.find("sequentialLedPattern", stored.find("flashingLedPattern", parameters));
    EXPECT_LT(stored.find("ledPattern", parameters), value);
    EXPECT_LT(value, stored.find("maxCycles", parameters));
    EXPECT_LT(stored.find("maxCycles", parameters), stored.find("onDuration", parameters));

    Install("VelmorLedPanel", kPortPanel);
    device.AddTest(new MemoryLedPanelTest(&device));
    Run(*device.Tests().front(), "ledPattern='sequentialLedPattern' maxCycles='3' onDuration='150'");
    const std::unique_ptr<TotalMemoryDevice> restored = memory_test::StoredAndRestored(device, "device");
    ASSERT_EQ(restored->Tests().size(), 1u);
    auto* back = dynamic_cast<MemoryLedPanelTest*>(restored->Tests().front());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetDevice(), restored.get());
    {
        optstream again("again");
        again << static_cast<const Persistent*>(restored.get());
        again.close();
    }
    EXPECT_EQ(FileBytes("again"), FileBytes("device"));
}

}  // namespace
