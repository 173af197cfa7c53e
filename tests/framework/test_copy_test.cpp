/*
 * Checks what a test keeps when it is streamed to a file, read back, or copied in memory. Fill
 * gives the stored fields telling values, so that a lost or misplaced field shows in the bytes or
 * in the XML. One stream test compares the file with a sequence written by hand, the other makes a
 * round trip through the owning device. The copy tests then look at what is shared, duplicated or
 * left behind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "framework/parameter.h"
#include "framework/prompt.h"
#include "stream_file.h"
#include "test_bench.h"

namespace {

using bench::Scripted;

// Reads unformatted through stream buffer iterators, so whitespace and null bytes take part in the
// comparison too.
std::string Bytes(const StreamFile& file) {
    std::ifstream in(file.Path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every stored field with a value of its own; the flags alternate, starting set.
void Fill(Scripted& test) {
    test.loop = 4;
    test.recordNum = 5;
    test.Cancel();
    test.retries = 3;
    test.currentTry = 2;
    test.caption = "Cap";
    test.description = "Desc";
    test.SetStatus("passed");
    test.percentComplete = 77;
    test.operationCaption = "Op";
    test.cpu = 9;
    bool next = true;
    for (bool* flag : {&test.interactive, &test.requiresMedia, &test.requiresEquipment, &test.requiresWindow,
                       &test.quick, &test.complete, &test.localOnly, &test.singleThread, &test.fieldtest,
                       &test.destructive, &test.runMeNow, &test.romTest}) {
        *flag = next;
        next = !next;
    }
    test.disableUITime = 12;
    test.unavailable = "Gone";
    // The stream leaves out these two; they are set so that the restore test can see them come
    // back false.
    test.blankTitle = true;
    test.superLED = true;
}

class TestCopies : public testing::Test {
protected:
    bench::Host host;
    bench::Unit unit{"bench", "Bench caption", "Bench description"};
};

TEST_F(TestCopies, StoresItsFieldsInTheirOrder) {
    Scripted test("scripted", nullptr);
    Fill(test);
    const StreamFile stored;
    stored.Store(test);

    const StreamFile expected;
    {
        optstream out(expected.Path());
        // The types count as much as the values, since each picks the operator<< that writes it:
        // hence the std::string wrappers and the cast of the null device to Persistent.
        out << std::string("scripted") << static_cast<const Persistent*>(nullptr) << 4 << 5 << true << 3 << 2
            << std::string("Cap") << std::string("Desc") << std::string("passed") << 77 << std::string("Op") << 9;
        bool next = true;
        for (int flag = 0; flag < 12; ++flag, next = !next) out << next;
        out << 12 << std::string("Gone");
        out.close();
    }
    EXPECT_EQ(Bytes(stored), Bytes(expected));
}

TEST_F(TestCopies, RestoredTestHasItsStoredFieldsAndItsDevice) {
    // Both registrars must exist before the load, which has to create a Unit and a Scripted from
    // the file alone.
    static const ClassRegistrar<bench::Unit> unitRegistrar;
    static const ClassRegistrar<Scripted> testRegistrar;
    auto* test = new Scripted("scripted", &unit);
    unit.AddTest(test);
    Fill(*test);
    test->interactive = false;
    const StreamFile file;
    file.StoreRoot(unit);

    const std::unique_ptr<bench::Unit> restored = file.LoadRoot<bench::Unit>();
    ASSERT_EQ(restored->Tests().size(), 1u);
    auto* back = dynamic_cast<Scripted*>(restored->Tests()[0]);
    ASSERT_NE(back, nullptr);
    // The device pointer must lead to the restored unit, not to the fixture's unit that was
    // stored.
    EXPECT_EQ(back->GetDevice(), restored.get());
    EXPECT_EQ(back->GetXmlString(), test->GetXmlString());
    EXPECT_EQ(back->CreateEventObject("probe").GetXmlString(), test->CreateEventObject("probe").GetXmlString());
    EXPECT_EQ(back->IsCanceled(), true);
    EXPECT_EQ(back->retries, 3);
    EXPECT_EQ(back->GetCurrentTry(), 2);
    EXPECT_EQ(back->cpu, 9);
    // Not stored: these come back as a new test has them.
    EXPECT_FALSE(back->blankTitle);
    EXPECT_FALSE(back->superLED);
    EXPECT_EQ(back->GetTestResult().Children().size(), 1u) << "no error element";
}

TEST_F(TestCopies, CopySharesTheDeviceButHasItsOwnPromptsAndNoParameters) {
    Scripted source("scripted", &unit);
    BooleanParameter verbose("verbose", "Verbose", "Say more", false);
    source.declare = [&](Scripted& self) { self.AddParameter(&verbose); };
    source.body = [](Scripted&, const XmlObject&) -> bool { throw KelError("Broken", "", ""); };
    // Zero retries let the throwing body fail after one try; superLedTest is the only thing here
    // that sets superLED.
    XmlObject command("<runTest loop=\"6\" retries=\"0\" superLedTest=\"1\"/>");
    source.Run(command);
    source.blankTitle = true;
    // Written after the run, so it is still in the source's stream when the copy is made.
    source.output << "unsent";

    const std::unique_ptr<Scripted> copy(static_cast<Scripted*>(source.CreateCopy()));
    EXPECT_EQ(copy->GetDevice(), &unit);
    EXPECT_EQ(copy->GetLoop(), 6);
    EXPECT_EQ(copy->GetStatus(), xmldef::failed);
    EXPECT_TRUE(copy->blankTitle);
    EXPECT_TRUE(copy->superLED);
    EXPECT_NE(copy->prompt.get(), source.prompt.get());
    EXPECT_EQ(copy->output.str(), "");
    const XmlObject result = copy->GetTestResult();
    // The output element and the error of the source's failed run, which the copy takes along.
    ASSERT_EQ(result.Children().size(), 2u);
    EXPECT_EQ(result.Children()[1].GetAttributeValue(xmldef::key, ""), "Broken");
    EXPECT_EQ(XmlObject(copy->GetXmlString()).Children().size(), 1u) << "only the retries parameter";

    // Copying into an existing test keeps that test's own prompt.
    Scripted target("target", nullptr);
    const Prompt* own = target.prompt.get();
    target.CopyFromPointer(&source);
    EXPECT_EQ(target.GetName(), "scripted");
    EXPECT_EQ(target.prompt.get(), own);
}

// SetRetries clamps where a command's retries attribute is refused: 9 becomes 5 here, while a
// command asking for 6 fails with a range error.
TEST_F(TestCopies, RetriesAreHeldToZeroToFive) {
    Scripted test("scripted", &unit);
    const struct { int asked, held; } cases[] = {{-3, 0}, {9, 5}, {2, 2}, {0, 0}, {5, 5}};
    for (const auto& c : cases) {
        test.SetRetries(c.asked);
        EXPECT_EQ(test.retries, c.held) << c.asked;
    }
}

}  // namespace
