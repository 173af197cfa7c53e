/*
 * Checks how the component finds its write directory, how its events reach the host and bring back
 * a reply, and what a copied component owns. The directory test works on a static cache through an
 * environment variable, so it resets both before it ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "framework/component_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(WriteDirectory, IsTheNamedDirectoryWithoutOneTrailingSlashElseTheWorkingOne) {
    const std::string existing = fs::temp_directory_path().string();
    // One trailing slash is dropped before the check, so "/" becomes empty and falls back to ".",
    // as does a directory that does not exist.
    const struct {
        bool set;
        std::string value;
        std::string directory;
    } cases[] = {
        {false, "", "."},           {true, "", "."},
        {true, "/", "."},           {true, "/nonexistent/place", "."},
        {true, existing, existing}, {true, existing + "/", existing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set ? c.value : "unset");
        if (c.set)
            setenv("DIVOVEZIVEVOVI", c.value.c_str(), 1);
        else
            unsetenv("DIVOVEZIVEVOVI");
        // Without this, each later case would get the directory cached by the first one.
        TestComponent::diagsWriteDirectory.clear();
        EXPECT_EQ(TestComponent::GetDiagsWriteDirectory(), c.directory);
    }
    // Found once, and kept whatever the environment says later.
    setenv("DIVOVEZIVEVOVI", "/", 1);
    // Still the last case's directory: a fresh lookup of "/" would give ".".
    EXPECT_EQ(TestComponent::GetDiagsWriteDirectory(), existing);
    unsetenv("DIVOVEZIVEVOVI");
    TestComponent::diagsWriteDirectory.clear();
}

using ComponentEvents = ComponentTest;

TEST_F(ComponentEvents, CarryTheComponentNameAndGiveBackTheHostsReply) {
    component.WriteEventLog("Caption", "Text");
    EXPECT_EQ(events, std::vector<std::string>{
                          "<diagEvent component=\"libquenlar.so\" caption=\"Caption\" description=\"Text\"/>"});
    EXPECT_EQ(component.SendEventNotification("<diagUpdate/>"), "");
    EXPECT_EQ(component.SendEventNotification("<diagPrompt/>"), "<answer value=\"0\"/>");
}

TEST_F(ComponentEvents, CopyOfTheComponentOwnsCopiesOfItsDevices) {
    Device& original = Identify();
    std::unique_ptr<TestComponent> copy(static_cast<TestComponent*>(component.CreateCopy()));
    Device* copied = copy->FindDevice("minimal0");
    ASSERT_NE(copied, nullptr);
    // A copy that merely shared the device pointers would fail here.
    EXPECT_NE(copied, &original);
    EXPECT_EQ(copy->GetComponentName(), "libquenlar.so");
}

}  // namespace
