// Loading documents from files, plain and encoded.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/errors.h"
#include "host/xml.h"

namespace {

class XmlFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "xml-file-XXXXXX").string();
        // mkdtemp fills in the X's inside the string's own buffer, so the string holds the real
        // path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mDirectory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(mDirectory); }

    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string path = (mDirectory / name).string();
        // The unnamed stream closes the file here, before the path is handed to a loader.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string Read(const std::string& path) const {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    /// The description of the KelError that loading raises; empty when the file loads.
    static std::string LoadFailure(const std::string& path, bool encoded) {
        // Only a KelError becomes text; an exception of another type leaves the function and fails
        // the test.
        try {
            XmlObject().LoadFromFile(path, encoded, false, -1);
        } catch (const KelError& error) {
            return error.GetDescription();
        }
        return "";
    }

    std::filesystem::path mDirectory;
};

// The escaped ampersand shows that the text survives being parsed and written again.
constexpr char kList[] = "<SparePartDimmDeviceList><dimm partNumber=\"A&amp;B\"/></SparePartDimmDeviceList>";

}  // namespace

TEST_F(XmlFile, LoadsPlainAndEncodedFormsAlike) {
    const std::string plain = Write("list.xml", kList);
    const std::string encoded = (mDirectory / "list.dat").string();
    XmlObject::SaveEncodedFile(encoded, kList);

    const std::string stored = Read(encoded);
    // An 8-byte marker precedes the text, which keeps its length. The 1 taken off is the
    // terminator that sizeof counts.
    ASSERT_EQ(stored.size(), 8 + sizeof kList - 1);
    EXPECT_EQ(stored.substr(0, 8), "QXMLENC1");
    // The text is stored XORed with 0x5A, so its first byte is 0x3C ^ 0x5A = 0x66.
    EXPECT_EQ(stored[8], '<' ^ 0x5A);

    for (const auto& [path, isEncoded] : {std::pair{plain, false}, std::pair{encoded, true}}) {
        // The object starts with other content, so the comparison below also proves that loading
        // replaces it.
        XmlObject list("<old/>");
        list.LoadFromFile(path, isEncoded, false, -1);
        EXPECT_EQ(list.GetXmlString(), kList) << path;
    }
}

TEST_F(XmlFile, FailuresNameTheFile) {
    const std::string missing = (mDirectory / "missing.xml").string();
    const std::string plain = Write("plain.dat", kList);
    const std::string broken = Write("broken.xml", "<list>\n<dimm>\n</list>");
    // A missing file gives the same text whether or not encoding is asked for. A plain file read
    // as encoded is refused for want of the marker, and a directory before any parsing.
    const struct {
        std::string path;
        bool encoded;
        std::string description;
    } cases[] = {
        {missing, false, missing + ": No such file or directory"},
        {missing, true, missing + ": No such file or directory"},
        {plain, true, plain + ": not an encoded XML file"},
        {broken, false, broken + ", line 3, column 3: mismatched tag"},
        {mDirectory.string(), false, mDirectory.string() + ": not a regular file"},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadFailure(c.path, c.encoded), c.description);
}
