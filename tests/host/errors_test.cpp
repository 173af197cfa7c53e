// The XML form of the host's errors and warnings.
#include "host/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "host/xml.h"

TEST(HostErrors, WriteTheirXmlForm) {
    KelError crossReferenced("Memory error", "Address 0x1000 <bank 2>", "expected 0xFF");
    crossReferenced.CrossReference("memory", "marchTest");
    KelWarning warning("Slow memory", "Running at 800 MT/s");
    warning.CrossReference("frontEnd", "frontEnd");

    const struct {
        // Errors bind here through their base KelWarning, so GetXml is tested as a caller holding
        // the base would use it. The temporaries in the list live as long as the array, because
        // brace initialization of an aggregate extends them to the lifetime of its reference
        // members.
        const KelWarning& error;
        const char* xml;
    } cases[] = {
        {crossReferenced,
         "<error errorCode=\"memory.marchTest\" key=\"Memory error\" detail=\"expected 0xFF\">"
         "Address 0x1000 &lt;bank 2&gt;</error>"},
        {KelError("Device not found", "memory9", ""), "<error key=\"Device not found\">memory9</error>"},
        {FrontendError("Bad value", "endAddress"), "<error key=\"Bad value\">endAddress</error>"},
        {warning, "<warning errorCode=\"frontEnd.frontEnd\" key=\"Slow memory\">Running at 800 MT/s</warning>"},
        {KelWarning("Note", ""), "<warning key=\"Note\"/>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.GetXml(), c.xml);
        // Parsing must undo the escaping: "&lt;bank 2&gt;" in the XML reads back as "<bank 2>".
        EXPECT_EQ(XmlObject(c.error.GetXml()).GetContent(), c.error.GetText());
    }
}

TEST(HostErrors, AreCaughtAsTheirBasesWithTheTitleAsWhat) {
    try {
        throw FrontendError("Bad retry count", "retries");
    } catch (const std::exception& caught) {
        EXPECT_STREQ(caught.what(), "Bad retry count");
        // The handler sees only a std::exception, so the cast proves that a FrontendError can also
        // be handled as a KelError.
        const auto* error = dynamic_cast<const KelError*>(&caught);
        // Stops the test here on a failed cast, since the lines below dereference the pointer.
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetTitle(), "Bad retry count");
        EXPECT_EQ(error->GetDescription(), "retries");
        EXPECT_EQ(error->GetDetail(), "");
        EXPECT_STREQ(error->GetTagName(), "error");
    }
}
