/*
 * Checks the text helpers: translation through gettext catalogs, switchable debug output,
 * printf-style formatting, string copying and two comparisons. The translation fixture writes
 * binary catalogs into a temporary directory and steers gettext to them through LANGUAGE and the
 * message locale. Both settings, like the debug switch, belong to the whole process, so they are
 * saved first and put back afterwards. The comparisons run from tables whose expected order is -1,
 * 0 or 1.
 */
#include "host/text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

// Reduces a comparison result to -1, 0 or 1, so that the tables need not fix its size: for -32 it
// gives 0 - 1 = -1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// A gettext catalog with the given messages, in the binary form that msgfmt writes: a header,
// a table of originals sorted for binary search, a table of translations, then the strings.
std::string MessageCatalog(const std::map<std::string, std::string>& messages) {
    constexpr uint32_t kMagic = 0x950412de;
    constexpr uint32_t kHeaderSize = 28;
    const auto count = static_cast<uint32_t>(messages.size());
    const uint32_t originals = kHeaderSize;
    const uint32_t translations = originals + 8 * count;
    // Each table entry takes two 32-bit words. With three messages the originals start at 28, the
    // translations at 52 and the strings at 76.
    uint32_t stringOffset = translations + 8 * count;

    std::string file;
    const auto put = [&file](uint32_t word) { file.append(reinterpret_cast<const char*>(&word), sizeof word); };
    // Seven words of four bytes make up the 28 bytes of kHeaderSize. The hash table size is 0,
    // which leaves gettext with the binary search.
    for (const uint32_t word : {kMagic, 0u, count, originals, translations, 0u, stringOffset}) put(word);
    std::string strings;
    // The stored length leaves out the terminator, although the terminator is written. The offset
    // comes from the strings gathered so far, so it must be put before the text is appended.
    const auto entry = [&](const std::string& text) {
        put(static_cast<uint32_t>(text.size()));
        put(stringOffset + static_cast<uint32_t>(strings.size()));
        strings += text;
        strings += '\0';
    };
    // The map yields its keys in the sorted order that the binary search needs. Both loops walk it
    // alike, which pairs the nth original with the nth translation.
    for (const auto& [original, translation] : messages) entry(original);
    for (const auto& [original, translation] : messages) entry(translation);
    return file + strings;
}

// Catalogs under a temporary directory, and a message locale under which gettext reads them.
class Translation : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quenlar-text-XXXXXX";
        // mkdtemp writes the final name over the X's, hence the writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        if (const char* language = std::getenv("LANGUAGE")) previousLanguage = language;
        // A null locale only asks for the current one. The answer is copied at once because a
        // later setlocale may overwrite its buffer.
        previousLocale = std::setlocale(LC_MESSAGES, nullptr);
        // gettext ignores LANGUAGE in the plain C locale.
        setenv("LANGUAGE", "qx", 1);
        ASSERT_NE(std::setlocale(LC_MESSAGES, "C.UTF-8"), nullptr);
    }
    void TearDown() override {
        // A variable that was unset before is removed again, not left behind as an empty one.
        if (previousLanguage) {
            setenv("LANGUAGE", previousLanguage->c_str(), 1);
        } else {
            unsetenv("LANGUAGE");
        }
        std::setlocale(LC_MESSAGES, previousLocale.c_str());
        std::filesystem::remove_all(directory);
    }

    void WriteCatalog(const std::string& domain, std::map<std::string, std::string> messages) {
        // The entry for the empty original is the catalog's header, from which gettext learns the
        // character set of the translations.
        messages[""] = "Content-Type: text/plain; charset=UTF-8\n";
        const std::filesystem::path folder = directory / "qx" / "LC_MESSAGES";
        std::filesystem::create_directories(folder);
        // The unnamed stream is closed at the end of the statement, so the catalog is complete on
        // disk before gettext looks for it.
        std::ofstream(folder / (domain + ".mo"), std::ios::binary) << MessageCatalog(messages);
    }

    std::filesystem::path directory;

private:
    std::optional<std::string> previousLanguage;
    std::string previousLocale;
};

TEST(Translate, GivesTheTextWhereNoCatalogHasIt) {
    EXPECT_EQ(Translate("No catalog holds this message"), "No catalog holds this message");
    EXPECT_EQ(Translate(""), "");
}

TEST_F(Translation, TakesTheFirstCatalogWhoseTranslationDiffers) {
    WriteCatalog("quenlar-test-first", {{"Test", "Prüfung"}, {"Board", "Board"}});
    WriteCatalog("quenlar-test-second", {{"Test", "Essai"}, {"Board", "Platine"}});
    TranslatorInitialize(directory.c_str(), false);
    TranslatorAddCatalog("quenlar-test-first");
    TranslatorAddCatalog("quenlar-test-second");

    EXPECT_EQ(Translate("Test"), "Prüfung");
    // The first catalog maps "Board" to itself, which counts as no translation, so the second one
    // is asked. "Test" is already settled by the first.
    EXPECT_EQ(Translate("Board"), "Platine");
    EXPECT_EQ(Translate("DIMM"), "DIMM");
    // A plain gettext lookup of the empty string would give the catalog's header entry.
    EXPECT_EQ(Translate(""), "");
}

TEST(DebugOutput, WritesTheTextAsGivenOnlyWhileEnabled) {
    const bool wasEnabled = IsDebugOutputEnabled();
    testing::internal::CaptureStderr();
    EnableDebugOutput(false);
    dbgprintf("hidden %d\n", 1);
    EnableDebugOutput(true);
    dbgprintf("shown %d, %s\n", 2, "two");
    dbgprintf("%s", "no line feed");
    EnableDebugOutput(wasEnabled);
    // Nothing of the hidden line appears, and no line feed is added to the last text.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown 2, two\nno line feed");
}

TEST(Strprintf, FormatsTextsOfAnyLength) {
    EXPECT_EQ(strprintf("%s: %d, %s: %d", "Board", 1, "DIMM", 4), "Board: 1, DIMM: 4");
    EXPECT_EQ(strprintf("%X", 0x1F0u), "1F0");
    const std::string longText(5000, 'x');
    EXPECT_EQ(strprintf("%s%d", longText.c_str(), 7), longText + "7");
    EXPECT_EQ(strprintf("%s", ""), "");
}

TEST(Stringdup, CopiesIntoAnArray) {
    const char text[] = "<reply/>";
    // The array form releases with delete[], so stringdup must allocate with new[].
    const std::unique_ptr<char[]> copy(stringdup(text));
    EXPECT_NE(copy.get(), text);
    EXPECT_STREQ(copy.get(), text);
    // A null source gives an empty string that the caller owns, not a null pointer.
    const std::unique_ptr<char[]> empty(stringdup(nullptr));
    EXPECT_STREQ(empty.get(), "");
}

TEST(CompareNocase, IgnoresCaseWithinTheLength) {
    // The length bounds how much is compared: "runTest" and "RUNX" are equal over 3 characters but
    // differ at the fourth, where t precedes x. "Z" follows "a" only because case is folded; by
    // raw bytes it would come first.
    const struct {
        const char* a;
        const char* b;
        unsigned int length;
        int order;
    } cases[] = {
        {"runTest", "RUNTEST", 0x7FFFFFF5, 0},
        {"run", "runTest", 0x7FFFFFF5, -1},
        {"runTest", "run", 0x7FFFFFF5, 1},
        {"runTest", "RUNX", 3, 0},
        {"runTest", "RUNX", 4, -1},
        {"abc", "xyz", 0, 0},
        {"", "", 0x7FFFFFF5, 0},
        {"Z", "a", 0x7FFFFFF5, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(compare_nocase(c.a, c.b, c.length)), c.order) << c.a << " " << c.b << " " << c.length;
    }
    EXPECT_EQ(compare_nocase("id", "ID"), 0);
}

TEST(Strnumcmp, OrdersRunsOfDigitsAsNumbers) {
    // Leading zeros do not count: in "DIMM 007b" and "DIMM 7a" the numbers are equal, so b against
    // a decides. The longest runs have 30 digits, more than a 64-bit integer holds, so they cannot
    // be compared by converting them to one.
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"DIMM 2", "DIMM 10", -1},
        {"memory0", "memory0", 0},
        {"memory9", "memory10", -1},
        {"DIMM 02", "DIMM 2", 0},
        {"DIMM 007b", "DIMM 7a", 1},
        {"a", "a1", -1},
        {"1", "a", -1},
        {"A", "a", -1},
        {"abc", "abd", -1},
        {"", "", 0},
        {"x99999999999999999999999", "x100000000000000000000000", -1},
        {"x123456789012345678901234567891", "x123456789012345678901234567890", 1},
        {"0000000000000000000000000001", "1", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(strnumcmp(c.a, c.b)), c.order) << c.a << " " << c.b;
        // Swapping the arguments must turn the sign round, as sorting relies on.
        EXPECT_EQ(Sign(strnumcmp(c.b, c.a)), -c.order) << c.b << " " << c.a;
    }
}

}  // namespace
