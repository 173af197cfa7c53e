// quenlar catalog: every test that the component can offer, with its parameters.
#include <iostream>

#include "commands.h"
#include "device_heading.h"
#include "exit_status.h"
#include "parameter_limits.h"
#include "reply.h"
#include "results_output.h"
#include "text_table.h"

namespace {

constexpr const char* kCatalogCommand = "<catalog/>";

void PrintTest(const XmlObject& test) {
    std::cout << "\n  " << test.GetAttributeValue(xmldef::name, "") << ": "
              << test.GetAttributeValue(xmldef::caption, "") << "\n";
    const std::string description = test.GetAttributeValue(xmldef::description, "");
    if (!description.empty()) std::cout << "    " << description << "\n";
    TextTable parameters({"Parameter", "Type", "Default", "Limits", "Caption"});
    for (const XmlObject& parameter : test.Children()) {
        if (parameter.GetTag() != xmldef::parameter) continue;
        parameters.AddRow({parameter.GetAttributeValue(xmldef::name, ""), parameter.GetAttributeValue(xmldef::type, ""),
                           parameter.GetAttributeValue(xmldef::defaultValue, ""), Limits(parameter),
                           parameter.GetAttributeValue(xmldef::caption, "")});
    }
    if (!parameters.Empty()) parameters.Print(std::cout, "    ");
}

void PrintCatalog(const XmlObject& catalog) {
    bool first = true;
    for (const XmlObject& device : catalog.Children()) {
        if (device.GetTag() != xmldef::device) continue;
        if (!first) std::cout << "\n";
        first = false;
        std::cout << DeviceHeading(device) << "\n";
        bool anyTest = false;
        for (const XmlObject& test : device.Children()) {
            if (test.GetTag() != xmldef::test) continue;
            PrintTest(test);
            anyTest = true;
        }
        if (!anyTest) std::cout << "  Tests on offer: none\n";
    }
}

}  // namespace

int RunCatalogCommand(Session& session) {
    const std::string reply = session.component.Execute(kCatalogCommand);
    if (session.options.xml) PrintXml(reply);
    const XmlObject catalog = ReadReply(reply);
    const std::vector<std::string> errors = DeviceErrors(catalog);
    if (!session.options.xml) PrintCatalog(catalog);
    for (const std::string& error : errors) std::cerr << "quenlar: " << error << "\n";
    return errors.empty() ? exit_status::kPassed : exit_status::kNothingRun;
}
