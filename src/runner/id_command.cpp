// quenlar id: the machine's memory as the component identifies it, in tables.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "commands.h"
#include "device_heading.h"
#include "exit_status.h"
#include "firmware_memory.h"
#include "memory_sockets.h"
#include "reply.h"
#include "results_output.h"
#include "spd_summaries.h"
#include "text_table.h"

namespace {

// Only root may read the firmware's tables; the kernel shows them where the firmware has any.
const char* WhyNotTheFirmwares() {
    // Existence is tested before the user, since F_OK asks only whether the file is there, not
    // whether it may be read. The other way round, an ordinary user on a machine without tables
    // would be told that root could read them.
    if (access("/sys/firmware/dmi/tables/DMI", F_OK) != 0) return "this machine shows no firmware memory tables";
    if (geteuid() != 0) return "the firmware's memory tables can be read by root only";
    return "the firmware's memory tables list no memory";
}

constexpr const char* kIdCommand = "<id/>";

/// Where the figures come from, when that is not the firmware of the machine the runner is on;
/// returns whether it said anything.
bool PrintSource(const std::vector<FirmwareMemoryDevice>& firmware) {
    bool said = false;
    // A variable that is set but empty counts as not set.
    if (const char* machine = std::getenv("QUENLAR_MACHINE"); machine != nullptr && *machine != '\0') {
        std::cout << "Machine: simulated, described by " << machine << "\n";
        said = true;
    }
    // Independent of the test above, so both lines can appear.
    if (IsKernelReport(firmware)) {
        std::cout << "Memory figures: the kernel's; " << WhyNotTheFirmwares() << "\n";
        said = true;
    }
    return said;
}

void PrintSection(const std::string& title, const TextTable& table) {
    std::cout << "\n" << title << "\n";
    table.Print(std::cout, "  ");
}

// Takes direct children only: the properties of a nested structure don't mix with those of the
// element itself.
TextTable Properties(const XmlObject& element) {
    TextTable table;
    for (const XmlObject& child : element.Children()) {
        if (child.GetTag() == xmldef::property)
            table.AddRow({child.GetAttributeValue(xmldef::caption, ""), child.GetAttributeValue(xmldef::value, "")});
    }
    return table;
}

/// Every structure that no table of its own shows, under its caption.
void PrintOtherStructures(const XmlObject& device) {
    for (const XmlObject& child : device.Children()) {
        // Raw SPD bytes are left out of the tables altogether; the SPD heading tells where to get
        // them.
        if (child.GetTag() != xmldef::structure || IsBoardStructure(child) || IsSpdSummary(child) || IsSpdRaw(child))
            continue;
        const std::string caption = child.GetAttributeValue(xmldef::caption, "");
        // A structure without a caption goes under its name, so that its table still has a title.
        PrintSection(caption.empty() ? child.GetAttributeValue(xmldef::name, "") : caption, Properties(child));
    }
}

void PrintTests(const XmlObject& device) {
    TextTable tests;
    for (const XmlObject& child : device.Children()) {
        if (child.GetTag() == xmldef::test)
            tests.AddRow({child.GetAttributeValue(xmldef::name, ""), child.GetAttributeValue(xmldef::caption, "")});
    }
    if (tests.Empty()) {
        std::cout << "\nTests on offer: none\n";
    } else {
        PrintSection("Tests on offer", tests);
    }
}

// Sockets and tests say so when there are none, while properties and SPD drop out along with their
// headings.
void PrintDevice(const XmlObject& device, const std::vector<FirmwareMemoryDevice>& firmware) {
    std::cout << DeviceHeading(device) << "\n";
    const TextTable sockets = MemorySockets(device, firmware);
    if (sockets.Empty()) {
        std::cout << "\nSockets: none reported\n";
    } else {
        PrintSection("Sockets", sockets);
    }
    const TextTable properties = Properties(device);
    if (!properties.Empty()) PrintSection("Properties", properties);
    const TextTable spd = SpdSummaries(device);
    if (!spd.Empty()) PrintSection("Serial presence detect (SPD); the raw bytes are in quenlar --xml id", spd);
    PrintOtherStructures(device);
    PrintTests(device);
}

}  // namespace

int RunIdCommand(Session& session) {
    const std::string reply = session.component.Execute(kIdCommand);
    // Printed before ReadReply looks at it, so the XML is out even if reading the reply raises.
    if (session.options.xml) PrintXml(reply);
    const XmlObject result = ReadReply(reply);

    if (!session.options.xml) {
        const std::vector<FirmwareMemoryDevice> firmware = ReadFirmwareMemoryDevices();
        // Tells whether something stands above the next device, which then needs a blank line.
        // With no source line and two devices, the first starts at the top and only the second
        // gets the blank.
        bool printed = PrintSource(firmware);
        for (const XmlObject& device : result.Children()) {
            if (device.GetTag() != xmldef::device) continue;
            if (printed) std::cout << "\n";
            PrintDevice(device, firmware);
            printed = true;
        }
    }
    // Errors are reported in both modes and go to standard error, which keeps them out of the XML
    // or tables on standard output.
    const std::vector<std::string> errors = DeviceErrors(result);
    for (const std::string& error : errors) std::cerr << "quenlar: " << error << "\n";
    // One error is enough for status 2, even when tables have been printed.
    return errors.empty() ? exit_status::kPassed : exit_status::kNothingRun;
}
