/*
 * Runs diagnoses with bodies supplied by each test and checks the result element: its attributes,
 * the children added, and what becomes of an exception. A Probe hands DoRun to its Body, while a
 * Board serves as the device whose class name, with the probe's name, makes up the error code.
 * Results are flattened to strings by Summary so that a whole list of children can be compared at
 * once. The component name comes from pTestComponent, which InstalledComponent sets and puts back.
 * The last test stores a board with its probe and loads both again.
 */
#include "framework/diagnosis.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/device.h"
#include "framework/support/minimal_component.h"
#include "framework/test_component.h"
#include "host/errors.h"
#include "stream_file.h"

namespace {

class Board : public Stored<Board, Device> {
public:
    // The class name is the first half of the error codes expected below, as in board.probe.
    Board() { SetClassName("board"); }
    explicit Board(const std::string& name) : Stored(name, false) { SetClassName("board"); }

    void DoID(XmlObject&, bool) override {}
    const char* GetRealClassName() const override { return "DiagnosisTestBoard"; }
};
ClassRegistrar<Board> BoardClassRegistrar;

class Probe;
using Body = std::function<void(Probe&, XmlObject& result)>;

// A diagnosis whose body each test gives.
class Probe : public Stored<Probe, Diagnosis> {
public:
    Probe() = default;
    Probe(const std::string& name, Device* device, Body body = {}) : Stored(name, device), mBody(std::move(body)) {}

    void DoRun(XmlObject&, XmlObject& result) override {
        // Calling an empty std::function would throw std::bad_function_call, so a probe without a
        // body leaves the result as it was given.
        if (mBody) mBody(*this, result);
    }
    const char* GetRealClassName() const override { return "DiagnosisTestProbe"; }

    void Describe(const std::string& text, const std::string& extra) {
        caption = text;
        extraText = extra;
    }
    const std::string& ExtraText() const { return extraText; }
    bool ErrorAdded() const { return errorAdded; }

private:
    Body mBody;
};
ClassRegistrar<Probe> ProbeClassRegistrar;

// The process's component for the length of a scope.
class InstalledComponent {
public:
    explicit InstalledComponent(const std::string& name) : mPrevious(pTestComponent) {
        mComponent.SetComponentName(name);
        pTestComponent = &mComponent;
    }
    InstalledComponent(const InstalledComponent&) = delete;
    InstalledComponent& operator=(const InstalledComponent&) = delete;
    // Runs before mComponent is destroyed, so the global pointer is moved off the component while
    // it still exists. Nested scopes must end in reverse order for each to restore the right one.
    ~InstalledComponent() { pTestComponent = mPrevious; }

private:
    MinimalComponent mComponent;
    TestComponent* mPrevious;
};

XmlObject Element(const char* tag) {
    XmlObject element;
    element.SetTag(tag);
    return element;
}

// Tag, attributes, content and children, in order.
std::string Summary(const XmlObject& element) {
    // An info element with a=1, content x and a child b gives "info a=1 : x {b}". Empty content
    // leaves out the colon part, and children are summarized recursively.
    std::string text = element.GetTag();
    for (const XmlAttribute& attribute : element.Attributes()) text += " " + attribute.name + "=" + attribute.value;
    if (!element.GetContent().empty()) text += " : " + element.GetContent();
    for (const XmlObject& child : element.Children()) text += " {" + Summary(child) + "}";
    return text;
}

std::vector<std::string> ChildSummaries(const XmlObject& element) {
    std::vector<std::string> summaries;
    for (const XmlObject& child : element.Children()) summaries.push_back(Summary(child));
    return summaries;
}

std::vector<std::string> AttributeNames(const XmlObject& element) {
    std::vector<std::string> names;
    for (const XmlAttribute& attribute : element.Attributes()) names.push_back(attribute.name);
    return names;
}

Body Sets(const char* state) {
    // Captures the pointer, not the text, so the state must outlive the body; the callers pass
    // string literals.
    return [state](Probe&, XmlObject& result) { result.SetAttribute(xmldef::currentState, state); };
}
template <class E>
Body Throws(E exception) {
    // E is deduced by value, so the literal "lost" is thrown as const char*, and each run throws a
    // fresh copy.
    return [exception](Probe&, XmlObject&) { throw exception; };
}

XmlObject Command() {
    // These names differ from those of the real component and device, so a result shows which
    // source its names came from.
    return XmlObject(R"(<runDiagnosis component="cmdComponent" device="cmdDevice"/>)");
}

// When a body throws, Run still returns a result, with state failed and one error appended.
// KelError and FrontendError keep their text under the code board.probe, while other types become
// an internal error naming device and diagnosis, plus the text if the type has one: lost for a
// string, nothing for 42.
TEST(Diagnosis, RunGivesTheBodysStateOrFailsWithWhatItThrew) {
    const std::string internal = "error errorCode=frontEnd.frontEnd key=Belvaro Diagnostics internal error : ";
    const struct {
        const char* label;
        bool withDevice;
        Body body;
        const char* state;  // null: no state at all
        std::vector<std::string> children;
    } cases[] = {
        {"passes", true, Sets("passed"), "passed", {}},
        {"unavailable", true, Sets("unavailable"), "unavailable", {}},
        {"says nothing", true, nullptr, nullptr, {}},
        {"no device",
         false,
         [](Probe&, XmlObject&) { ADD_FAILURE() << "the body ran"; },
         "failed",
         {"error errorCode=frontEnd.frontEnd key=Device not found"}},
        {"reports, then throws",
         true,
         [](Probe&, XmlObject& result) {
             // Children added before the throw stay in the result, ahead of the error, but the
             // passed state set after them is replaced by failed.
             result.AddObject(Element("first"));
             result.AddObject(Element("second"));
             result.SetAttribute(xmldef::currentState, xmldef::passed);
             throw KelError("Bad board", "It smokes", "");
         },
         "failed",
         {"first", "second", "error errorCode=board.probe key=Bad board : It smokes"}},
        {"frontend error",
         true,
         Throws(FrontendError("Parameter outside acceptable range", "x")),
         "failed",
         {"error errorCode=board.probe key=Parameter outside acceptable range : x"}},
        {"character string", true, Throws("lost"), "failed", {internal + "board0, probe, lost"}},
        {"std::string", true, Throws(std::string("lost")), "failed", {internal + "board0, probe, lost"}},
        {"std::exception", true, Throws(std::runtime_error("lost")), "failed", {internal + "board0, probe, lost"}},
        {"anything else", true, Throws(42), "failed", {internal + "board0, probe"}},
    };
    Board board("board0");
    for (const auto& c : cases) {
        Probe probe("probe", c.withDevice ? &board : nullptr, c.body);
        XmlObject command = Command();
        const XmlObject result = probe.Run(command);
        EXPECT_EQ(result.GetTag(), "diagnosisResult") << c.label;
        EXPECT_EQ(result.GetAttributeValue("device", ""), c.withDevice ? "board0" : "cmdDevice") << c.label;
        EXPECT_EQ(result.GetAttributeValue("diagnosis", ""), "probe") << c.label;
        // The default (none) tells a missing attribute from an empty one.
        EXPECT_EQ(result.GetAttributeValue("currentState", "(none)"), c.state != nullptr ? c.state : "(none)")
            << c.label;
        // Holds because the bodies finish within a second.
        EXPECT_EQ(result.GetAttributeValue("testTime", ""), "0:00:00") << c.label;
        EXPECT_EQ(ChildSummaries(result), c.children) << c.label;
    }
}

TEST(Diagnosis, ResultNamesComponentDeviceAndDiagnosisFirst) {
    Board board("board0");
    Probe probe("probe", &board, Sets("passed"));
    XmlObject command = Command();
    const std::vector<std::string> expected = {"component", "device", "diagnosis", "currentState", "testTime"};
    EXPECT_EQ(AttributeNames(probe.Run(command)), expected);
}

TEST(Diagnosis, ComponentNameComesFromTheComponentElseFromTheCommand) {
    Probe probe("probe", nullptr);
    XmlObject command = Command();
    XmlObject bare(R"(<runDiagnosis/>)");
    EXPECT_EQ(probe.Run(command).GetAttributeValue("component", "?"), "cmdComponent");
    // The attribute is present but empty, otherwise the default ? would come back.
    EXPECT_EQ(probe.Run(bare).GetAttributeValue("component", "?"), "");
    EXPECT_EQ(probe.Run(bare).GetAttributeValue("device", "?"), "");

    const InstalledComponent installed("memtc");
    EXPECT_EQ(probe.Run(command).GetAttributeValue("component", "?"), "memtc");
}

TEST(Diagnosis, AppendsTheStandardKindsOfChild) {
    const InstalledComponent installed("memtc");
    Board board("board0");
    Board other("other0");
    Probe probe("probe", &board);
    XmlObject result;
    // A null device stands for the probe's own, here board0; a null sub-device leaves the
    // attribute out.
    probe.AddAction(result, "reseat", "Reseat the board", nullptr, nullptr);
    probe.AddAction(result, "replace", "Replace it", &other, &board);
    probe.AddFormattedTextFile(result, "board.log");
    probe.AddInfo(result, "Looked at it", nullptr);
    probe.AddInfo(result, "And at this", &other);
    EXPECT_FALSE(probe.ErrorAdded());
    probe.AddError(result, "Board fault", "It is broken", nullptr);
    probe.AddWarning(result, "Careful", "It is hot");

    const std::vector<std::string> expected = {
        "deviceAction caption=Reseat the board component=memtc device=board0 {reseat}",
        "deviceAction caption=Replace it component=memtc device=other0 subDevice=board0 {replace}",
        "formattedTextFile filename=board.log",
        "info component=memtc device=board0 caption=Looked at it",
        "info component=memtc device=other0 caption=And at this",
        "error errorCode=board.probe key=Board fault : It is broken",
        "warning key=Careful : It is hot",
    };
    EXPECT_EQ(ChildSummaries(result), expected);
    EXPECT_FALSE(result.HasAttribute("currentState"));
    EXPECT_TRUE(probe.ErrorAdded());
    // A copy keeps the flag, unlike a diagnosis loaded from a file, which starts without it.
    EXPECT_TRUE(Probe(probe).ErrorAdded());

    Probe orphan("orphan", nullptr);
    // With neither a device of its own nor one passed in, there is nothing to name in the info.
    EXPECT_THROW(orphan.AddInfo(result, "Nobody", nullptr), KelError);
}

TEST(Diagnosis, RestoredDiagnosisPointsAtTheRestoredDevice) {
    Board board("board0");
    auto* probe = new Probe("probe", &board);
    probe->Describe("Probe", "kept aside");
    XmlObject result;
    // Sets the error flag, so that its absence after loading means something.
    probe->AddError(result, "Board fault", "", nullptr);
    // From here the board owns the probe, which is why the test never deletes it.
    board.AddDiagnosis(probe);

    const StreamFile file;
    file.StoreRoot(board);
    const std::unique_ptr<Board> restored = file.LoadRoot<Board>();
    auto* back = dynamic_cast<Probe*>(restored->FindDiagnosis("probe"));
    ASSERT_NE(back, nullptr);
    // The link must lead to the new board, not to the original still alive here.
    EXPECT_EQ(back->GetDevice(), restored.get());
    EXPECT_EQ(back->GetCaption(), "Probe");
    EXPECT_EQ(back->ExtraText(), "kept aside");
    EXPECT_FALSE(back->ErrorAdded());
}

}  // namespace
