/*
 * Checks how a library's short name is taken from its path and how a shared library is opened,
 * searched and closed.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/thread.h"

namespace {

// The path a.sock.so gives a, so the cut is not made at the last .so; Libx keeps its start because
// the prefix is matched by case.
TEST(DynamicLibrary, LibNameIsTheBaseNameWithoutPrefixAndSuffix) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/opt/x/libfoo.so.2", "foo"},
        {"foo", "foo"},
        {"lib", ""},
        {"libm.so", "m"},
        {"a.sock.so", "a"},
        {"/opt/x/", ""},
        {"/opt/Libx.so", "Libx"},
        {"/lib/x", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetLibName(c.path), c.name) << c.path;
}

TEST(DynamicLibrary, OpensFindsAndCloses) {
    std::string missing = "libquenlar-no-such-library.so";
    EXPECT_EQ(OpenDynamicLib(missing.data()), DLIB_NONE);

    std::string c = "libc.so.6";
    void* library = OpenDynamicLib(c.data());
    ASSERT_NE(library, DLIB_NONE);
    std::string symbol = "strlen";
    EXPECT_NE(GetFnAddress(library, symbol.data()), nullptr);
    EXPECT_EQ(CloseDynamicLib(library), 0);
}

}  // namespace
