// Path and predicate queries over a document in the form of the SMBIOS and configuration data.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/xml.h"

namespace {

// Type 17 structures lie at three depths, 0014 even inside 0013, so that results show how far a
// query reaches. Both SYSTEM elements hold a memoryLedPanel, which only the key of the parent
// tells apart.
constexpr char kDocument[] = R"(<root>
  <structure type="1" handle="0001" name="SysInfo">
    <property name="productName" value="WorkStation"/>
  </structure>
  <structure type="7" handle="0007">
    <property name="installedCacheSize" value="512 KB" raw="512"/>
  </structure>
  <structure type="16" handle="0010"><property name="use" raw="3"/></structure>
  <structure type="17" handle="0011" arrayHandle="0010"><property name="size" value="4096"/></structure>
  <structure type="17" handle="0012" arrayHandle="0020"/>
  <group>
    <structure type="17" handle="0013" arrayHandle="0010">
      <structure type="17" handle="0014" arrayHandle="0010"/>
    </structure>
  </group>
  <SYSTEM key="1A2B">
    <APPARATUS type="MCP" pciid="10DE005E"/>
    <APPARATUS name="memoryLedPanel" type="VelmorLedPanel">panel</APPARATUS>
  </SYSTEM>
  <SYSTEM key="FFFF"><APPARATUS name="memoryLedPanel" type="DraskenLedPanel"/></SYSTEM>
</root>)";

/// The handles (or keys, or tags) of the elements, separated by blanks.
std::string Labels(const std::vector<XmlObject*>& elements) {
    std::string labels;
    for (const XmlObject* element : elements) {
        if (!labels.empty()) labels += ' ';
        // Falls back from handle to key to tag. The APPARATUS elements have neither attribute and
        // therefore show up by their tag.
        labels += element->GetAttributeValue("handle", element->GetAttributeValue("key", element->GetTag()));
    }
    return labels;
}

}  // namespace

TEST(XmlQuery, SelectsInDocumentOrder) {
    XmlObject document(kDocument);
    // The first step of a path matches at any depth, while a further step takes direct children
    // only: "group/structure" gives 0013 but not the 0014 inside it. In predicates @ tests an
    // attribute and $ a property, and # after either ignores case. Terms are separated by blanks
    // and must all hold; the separate predicate applies to the last element step, even where the
    // path ends in an attribute.
    const struct {
        const char* path;
        const char* predicate;
        const char* selected;
    } cases[] = {
        {"structure", "@type='17'", "0011 0012 0013 0014"},
        {"structure", "@type='17' @arrayHandle='0010'", "0011 0013 0014"},
        {"structure[@type='17']", " @arrayHandle='0020' ", "0012"},
        {"structure[@type=\"7\"]", "", "0007"},
        {"group/structure", "", "0013"},
        {"structure/structure", "", "0014"},
        {"structure[$size='4096']", "", "0011"},
        {"structure[@#name='sysINFO' $#productName='workstation']", "", "0001"},
        {"structure[@name='sysinfo']", "", ""},
        {"structure[$productName='workstation']", "", ""},
        {"structure/@arrayHandle", "@type='17'", "0011 0012 0013 0014"},
        {"SYSTEM", "@key='1A2B'", "1A2B"},
        {"APPARATUS", "@name='memoryLedPanel'", "APPARATUS APPARATUS"},
        {"root", "", ""},  // only what lies below the element queried
        // Malformed queries select nothing.
        {"structure[$productName='O'Brien']", "", ""},
        {"structure", "@type=17", ""},
        {"structure", "type='17'", ""},
        {"structure", "@type='17'@arrayHandle='0010'", ""},
        {"structure[@type='17'", "", ""},
        {"structure//property", "", ""},
        {"structure/@", "", ""},
        {"structure/@handle/property", "", ""},
        {"", "", ""},
        {"", "@type='17'", ""},
    };
    for (const auto& c : cases) {
        const std::vector<XmlObject*> selected = document.FindMatchingObjects(c.path, c.predicate);
        EXPECT_EQ(Labels(selected), c.selected) << c.path << " | " << c.predicate;
        // The single-result query must give the very element that heads the full list, and null
        // where the list is empty.
        const XmlObject* first = selected.empty() ? nullptr : selected.front();
        EXPECT_EQ(document.FindFirstMatch(c.path, c.predicate), first) << c.path << " | " << c.predicate;
        // The const overload is held to the same answer.
        EXPECT_EQ(std::as_const(document).FindFirstMatch(c.path, c.predicate), first);
    }
}

TEST(XmlQuery, ValueQueriesGiveAttributeOrContentElseTheDefault) {
    const XmlObject document(kDocument);
    // A path ending in an attribute gives its value, any other path the content of the element. An
    // element that exists without content gives the empty string, not the default; the default
    // stands for no match, a missing attribute or a malformed path.
    const struct {
        const char* xpath;
        const char* value;
    } cases[] = {
        {"SYSTEM[@key='1A2B']/APPARATUS[@name='memoryLedPanel']/@type", "VelmorLedPanel"},
        {"SYSTEM[@key='FFFF']/APPARATUS[@name='memoryLedPanel']/@type", "DraskenLedPanel"},
        {"SYSTEM[@key='0000']/APPARATUS[@name='memoryLedPanel']/@type", "<default>"},
        {"structure[@type='7']/property[@name='installedCacheSize']/@raw", "512"},
        {"SYSTEM/APPARATUS/@name", "memoryLedPanel"},  // the first element that has the attribute
        {"SYSTEM/APPARATUS[@name='memoryLedPanel']", "panel"},
        {"SYSTEM/APPARATUS[@type='MCP']", ""},
        {"SYSTEM/APPARATUS/@missing", "<default>"},
        {"SYSTEM[@key='1A2B'", "<default>"},
    };
    for (const auto& c : cases) EXPECT_EQ(document.GetXpathValue(c.xpath, "<default>"), c.value) << c.xpath;

    // Queries also start from an inner element. The path is then relative to it, so SYSTEM itself
    // is not named again.
    const XmlObject* system = document.FindFirstMatch("SYSTEM", "@key='1A2B'");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetXpathValue("APPARATUS[@type='MCP']/@pciid", ""), "10DE005E");
}

TEST(XmlQuery, FindsEveryElementOfATagAndReadsProperties) {
    XmlObject document(kDocument);
    // A parent comes before its own children, hence 0013 before 0014.
    EXPECT_EQ(Labels(document.FindObjects("structure")), "0001 0007 0010 0011 0012 0013 0014");
    EXPECT_EQ(document.FindObjects("property").size(), 4u);
    // This search takes a bare tag; a path with a predicate matches no element.
    EXPECT_TRUE(document.FindObjects("structure[@type='7']").empty());

    const XmlObject* sysInfo = document.FindFirstMatch("structure", "@type='1'");
    // Stops the test here, as the calls below would dereference a null pointer.
    ASSERT_NE(sysInfo, nullptr);
    EXPECT_EQ(sysInfo->GetProperty("productName"), "WorkStation");
    // A property that is absent reads as the empty string.
    EXPECT_EQ(sysInfo->GetProperty("vendor"), "");

    // The pointers lead into the document itself.
    document.FindObjects("APPARATUS").back()->SetAttribute("type", "None");
    // The last APPARATUS in document order is the one under key FFFF, so the new value must show
    // up in this query.
    EXPECT_EQ(document.GetXpathValue("SYSTEM[@key='FFFF']/APPARATUS/@type", ""), "None");
}
