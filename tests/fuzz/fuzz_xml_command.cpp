// Commands through the entry points, on a simulated machine. A runTest only reaches the tests
// that take no memory of the process's own: the pattern tests would exercise real memory.
#include <cstdint>
#include <string>

#include "host/errors.h"
#include "host/text.h"
#include "host/xml.h"
#include "quenlar/quenlar.h"
#include "simulated_machine.h"

namespace {

bool ReachesMemory(const XmlObject& element) {
    if (compare_nocase(element.GetTag(), "runTest") == 0) {
        const std::string test = element.GetAttributeValue("test", "");
        for (const char* harmless :
             {"DimmTemperatureTest", "ledPanelTest", "ledTest", "dimmLedTest", "cartridgeLedTest", "randomLedTest"})
            if (compare_nocase(test, harmless) == 0) return false;
        return true;
    }
    for (const XmlObject& child : element.Children())
        if (ReachesMemory(child)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseSimulatedMachine();
    Initialize(R"(<initialize component="libquenlar.so"/>)");
    SetCallback(IgnoreEvent);
    FreeLastSetCallbackResult();
    ExecuteXMLCommand("<id/>");
    FreeLastExecuteXMLCommandResult();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string command(reinterpret_cast<const char*>(data), size);
    if (command.find('\0') != std::string::npos) return 0;
    try {
        if (ReachesMemory(XmlObject(command))) return 0;
    } catch (const KelError&) {
        // Text that is not XML goes to the component as it is.
    }
    try {
        ExecuteXMLCommand(command.c_str());
    } catch (const KelError&) {
        return 0;  // a text that is not XML raises, and leaves no reply to free
    }
    FreeLastExecuteXMLCommandResult();
    return 0;
}
