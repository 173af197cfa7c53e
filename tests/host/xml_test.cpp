// Building, writing and parsing elements.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "host/errors.h"
#include "host/xml.h"

namespace {

std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// The outermost element counts as well: a depth of 2 gives "<a><a></a></a>".
std::string Nested(int depth) {
    return Repeat("<a>", depth) + Repeat("</a>", depth);
}

/// The description of the KelError that parsing the text raises; empty when it parses.
std::string ParseFailure(const std::string& text) {
    // The object is built only for the exception its constructor may raise. Anything other than a
    // KelError is passed on and fails the test.
    try {
        XmlObject parsed(text);
    } catch (const KelError& error) {
        return error.GetDescription();
    }
    return "";
}

}  // namespace

TEST(XmlText, WritesAttributesInFirstSetOrderAndParsesBackAlike) {
    XmlObject element;
    element.SetTag("device");
    element.SetAttribute("zeta", "1");
    element.SetAttribute("alpha", "a & b < c > d \"quoted\" 'single'");
    element.SetAttribute("lines", "one\ntwo\r\nthree\tfour");
    element.SetAttribute("zeta", "2");  // keeps its place
    element.SetContent("x < y & z\r\n");
    XmlObject child;
    child.SetTag("child");
    element.AddObject(child);
    element.AddProperty("size", "Size", "4 GB", xafTechnical);

    const std::string text = element.GetXmlString();
    // Line breaks and tabs in attributes are written as character references, because a parser
    // turns the literal characters into blanks. In content only the carriage return needs this,
    // since a parser reads a literal CR LF as a single LF. Single quotes can stay, as the values
    // stand in double quotes. The content precedes the children.
    EXPECT_EQ(text,
              "<device zeta=\"2\" alpha=\"a &amp; b &lt; c &gt; d &quot;quoted&quot; 'single'\" "
              "lines=\"one&#10;two&#13;&#10;three&#9;four\">x &lt; y &amp; z&#13;\n<child/>"
              "<property name=\"size\" caption=\"Size\" value=\"4 GB\" techDetail=\"1\"/></device>");

    const XmlObject parsed(text);
    // Writing the parsed element again must give the same text, which covers tag, order, escapes
    // and children at once.
    EXPECT_EQ(parsed.GetXmlString(), text);
    EXPECT_EQ(parsed.GetAttributeValue("alpha", ""), element.GetAttributeValue("alpha", ""));
    EXPECT_EQ(parsed.GetAttributeValue("lines", ""), "one\ntwo\r\nthree\tfour");
    EXPECT_EQ(parsed.GetContent(), "x < y & z\r\n");
    EXPECT_EQ(parsed.GetProperty("size"), "4 GB");
}

TEST(XmlText, ReplacesBytesThatXmlCannotCarry) {
    const struct {
        const char* stored;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\x01"
         "A\x1F\x7F",
         "?A?\x7F"},
        {"\xFF\xFE", "??"},
        {"\xC0\xAF", "??"},            // overlong '/'
        {"\xED\xA0\x80", "???"},       // a surrogate
        {"\xEF\xBF\xBF", "???"},       // U+FFFF
        {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
        {"end\xE2\x82", "end??"},      // cut short
        {"\xC3"
         "A",
         "?A"},  // lead without continuation
    };
    for (const auto& c : cases) {
        XmlObject element;
        element.SetTag("s");
        element.SetAttribute("v", c.stored);
        element.SetContent(c.stored);
        // Parsing the output proves that it is well-formed; a bad byte left in it would raise an
        // error here.
        const XmlObject parsed(element.GetXmlString());
        EXPECT_EQ(parsed.GetAttributeValue("v", "<none>"), c.written) << c.stored;
        EXPECT_EQ(parsed.GetContent(), c.written) << c.stored;
    }
}

TEST(XmlText, ElementWithoutTagIsWrittenAsItsChildren) {
    EXPECT_EQ(XmlObject().GetXmlString(), "");
    // Empty or blank text is no error: it gives an element without tag and children.
    for (const char* blank : {"", " \n\t"}) {
        const XmlObject parsed(blank);
        EXPECT_EQ(parsed.GetTag(), "");
        EXPECT_TRUE(parsed.Children().empty());
    }

    XmlObject sequence;
    XmlObject child;
    child.SetTag("a");
    sequence.AddObject(child);
    // AddObject has stored a copy, so renaming the child leaves the one already added as "a".
    child.SetTag("b");
    sequence.AddObject(child);
    EXPECT_EQ(sequence.GetXmlString(), "<a/><b/>");

    // Text with several top-level elements comes back as a tagless element that holds them as
    // children.
    const XmlObject parsed(sequence.GetXmlString());
    EXPECT_EQ(parsed.GetTag(), "");
    ASSERT_EQ(parsed.Children().size(), 2u);
    EXPECT_EQ(parsed.Children()[1].GetTag(), "b");
}

TEST(XmlParse, ConcatenatesTextAndDropsBlankTextBetweenChildren) {
    const XmlObject parsed("<?xml version=\"1.0\"?>\n<a>\n  <b>x<!-- note --> &amp; y</b>\n  <c> </c>\n</a>");
    // The line breaks and indents around the children are blank text and vanish.
    EXPECT_EQ(parsed.GetContent(), "");
    EXPECT_EQ(parsed.Children()[0].GetContent(), "x & y");
    // Blank text is kept where the element has no children.
    EXPECT_EQ(parsed.Children()[1].GetContent(), " ");
    // Text on both sides of a child is joined, so its position relative to the child is lost.
    EXPECT_EQ(XmlObject("<a>one<b/>two</a>").GetContent(), "onetwo");
}

TEST(XmlParse, RefusesBadTextSayingWhere) {
    // Lines and columns count from 1, and a mismatched tag is reported at its name: in
    // "<a><b></a>" that is column 9. In the nesting case x is level 1, so the 256th <a> is level
    // 257 and starts at column 3 + 255 * 3 + 1 = 769. After 1000 times "<a/>" the second x stands
    // at 4000 + 10.
    const struct {
        std::string text;
        const char* description;
    } cases[] = {
        {"<a><b></a>", "line 1, column 9: mismatched tag"},
        {"<a>\n  <b x='1' x='2'/>\n</a>", "line 2, column 12: duplicate attribute"},
        {"<a>\n</a>\n<!-- end -->trailing", "line 3, column 13: junk after document element"},
        {"<a/></b>", "line 1, column 6: not well-formed (invalid token)"},
        {"<a>&nowhere;</a>", "line 1, column 4: undefined entity"},
        {"<a>\x01</a>", "line 1, column 4: not well-formed (invalid token)"},
        {"<a>", "line 1, column 4: no element found"},
        {"<?xml version='1.0'?>\n<!DOCTYPE a [<!ENTITY x 'xx'>]><a>&x;</a>",
         "line 2, column 13: a DOCTYPE is not accepted"},
        {"<x>" + Nested(10000) + "</x>", "line 1, column 769: elements nested deeper than 256"},
        // Far into a long text, and after many elements in a row.
        {Repeat("<a/>", 1000) + "<b x='1' x='2'/>", "line 1, column 4010: duplicate attribute"},
        {Repeat("<a/>\n", 1000) + "<a>\x01</a>", "line 1001, column 4: not well-formed (invalid token)"},
        {"<a>" + Repeat("<b/>", 1000) + "</c>", "line 1, column 4006: mismatched tag"},
    };
    // The failure message shows only the first 60 characters, as the nested case alone runs to
    // some 70000.
    for (const auto& c : cases) EXPECT_EQ(ParseFailure(c.text), c.description) << c.text.substr(0, 60);
}

TEST(XmlParse, ReadsALongTextWhole) {
    std::string attributes;
    for (int index = 0; index < 5000; ++index)
        attributes += " a" + std::to_string(index) + "='" + std::to_string(index) + "'";
    // Two bytes per character make 6000 bytes of content. If the parser hands text over in pieces,
    // a piece may end inside a character, so they must be joined byte for byte.
    const std::string accents = Repeat("\xC3\xA9", 3000);
    const XmlObject element("<a" + attributes + ">" + accents + "</a>");
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(element.Attributes().size(), 5000u);
    EXPECT_EQ(element.Attributes()[4321].name, "a4321");
    EXPECT_EQ(element.Attributes()[4321].value, "4321");
    EXPECT_EQ(element.GetContent(), accents);

    const XmlObject sequence(Repeat("<b/>\n", 3000) + "<c>" + accents + "</c>");
    // 3000 b elements and the c; the line feeds between them add no children.
    ASSERT_EQ(sequence.Children().size(), 3001u);
    EXPECT_EQ(sequence.Children().back().GetContent(), accents);
}

TEST(XmlParse, AcceptsNestingUpToTheBound) {
    EXPECT_EQ(ParseFailure(Nested(256)), "");
    // One level more than the bound is refused.
    EXPECT_NE(ParseFailure(Nested(257)), "");
}

TEST(XmlAttribute, TypedSetterWritesDecimalText) {
    XmlObject element;
    element.SetTag("e");
    element.SetAttribute("int", -5, 10);
    // Above the range of a signed 32-bit integer: passed through an int it would come out as
    // -294967296.
    element.SetAttribute("unsigned", 4000000000u, 10);
    element.SetAttribute("ull", ULLONG_MAX, 10);
    char text[32] = "ab\0junk";
    // The text ends at the first terminator, so "junk" behind it is left out.
    element.SetAttribute("chars", text, 10);
    char full[4] = {'a', 'b', 'c', 'd'};  // no terminator
    // Here the size of the array must end the reading after four characters.
    element.SetAttribute("full", full, 10);

    EXPECT_EQ(element.GetAttributeValue("int", ""), "-5");
    EXPECT_EQ(element.GetAttributeValue("unsigned", ""), "4000000000");
    EXPECT_EQ(element.GetAttributeValue("ull", ""), "18446744073709551615");
    EXPECT_EQ(element.GetAttributeValue("chars", ""), "ab");
    EXPECT_EQ(element.GetAttributeValue("full", ""), "abcd");
    EXPECT_EQ(element.GetAttributeValue("absent", "default"), "default");
    // Tells a missing attribute from one whose value happens to equal the default.
    EXPECT_FALSE(element.HasAttribute("absent"));
}

TEST(XmlObjectTree, ClearForgetsEverything) {
    XmlObject element("<a k='v'>text<b/></a>");
    element.Clear();
    EXPECT_EQ(element.GetTag(), "");
    EXPECT_TRUE(element.Attributes().empty());
    EXPECT_EQ(element.GetContent(), "");
    // Equal ends mean that no child is left.
    EXPECT_EQ(element.BeginObjects(), element.EndObjects());
}
