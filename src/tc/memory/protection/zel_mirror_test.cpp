// The mirrored memory test. It reads the firmware's records through the host directly.
#include "memory/protection/zel_mirror_test.h"

#include <string>
#include <vector>

#include "host/errors.h"
#include "host/hardware.h"
#include "host/text.h"
#include "memory/memxml.h"

using resmem::Field;

namespace {

constexpr int kCartridges = 4;
constexpr int kDimmsPerCartridge = 8;

constexpr char kFlipTheSwitch[] =
    "Please flip the memory error injection switch.  Click OK after the switch has been flipped.";
// The index of the Yes button, as the host answers it.
constexpr char kYes[] = "0";

[[noreturn]] void Throw(const char* title) {
    throw KelError(title, "", "");
}

}  // namespace

ClassRegistrar<ZelMirrorTest> ZelMirrorTestClassRegistrar;

ZelMirrorTest::ZelMirrorTest(TotalMemoryDevice* device) : Stored(memxml::zelmirrorTest, device) {
    caption = Translate("ZEL Mirrored Mode test");
    description = Translate("This test verifies the Mirrored mode of the Zelguard feature.");
}

bool ZelMirrorTest::DoRun(const XmlObject&) {
    return RunChecks([this] {
        if (!dvmIsHealthAvailable()) Throw(kHealthDriverNotLoadedTitle);
        if (!IsSystemConfiguredForZELMIRROR()) Throw(kMirroredNotConfiguredTitle);
        if (!IsSystemMemoryInAGoodState()) Throw(kUnexpectedDimmStatusTitle);
        Acknowledge(kFlipTheSwitch);
        if (IsSystemMemoryInAGoodState()) Throw(kNoSwitchoverTitle);
        if (!OperatorSeesErrorLeds()) Throw(kLedsNotFunctionalTitle);
    });
}

// Only the Yes button confirms: a missing answer, or one that is not a button, does not.
bool ZelMirrorTest::OperatorSeesErrorLeds() {
    std::vector<std::string> buttons{Translate("Yes"), Translate("No")};
    return PromptUserText(Translate("Are the Memory Error LEDs on?"), buttons, "button", "500", "200") == kYes;
}

bool ZelMirrorTest::IsSystemConfiguredForZELMIRROR() {
    _RESMEM_CONFIG configuration{};
    if (!dvmGetZelConfiguration(&configuration) || Field(configuration, resmem::kMirroredConfigured) == 0) return false;
    _RESMEM_STATUS status{};
    return dvmGetResMemStatus(&status) && Field(status, resmem::kSubsystemStatus) == resmem::kMirrorActiveNoFaults;
}

bool ZelMirrorTest::IsSystemMemoryInAGoodState() {
    for (int cartridge = 0; cartridge < kCartridges; ++cartridge)
        if (!IsCartGoodOrNotPresent(cartridge)) return false;
    return true;
}

// A cartridge that does not answer, or is not online, is not in use and so cannot be at fault.
bool ZelMirrorTest::IsCartGoodOrNotPresent(int cartridge) {
    _RESMEM_CART_STATUS record{};
    if (!dvmGetResMemCartStatus(&record, static_cast<uint8_t>(cartridge)) ||
        Field(record, resmem::kCartridgeState) != resmem::kCartridgeOnline)
        return true;
    if (Field(record, resmem::kCartridgeHealth) != resmem::kCartridgeMirrored) return false;
    for (int dimm = 0; dimm < kDimmsPerCartridge; ++dimm)
        if (!IsDimmGoodOrNotPresent(cartridge, dimm)) return false;
    return true;
}

bool ZelMirrorTest::IsDimmGoodOrNotPresent(int cartridge, int dimm) {
    _RESMEM_DIMM_STATUS record{};
    if (!dvmGetResMemDimmStatus(&record, static_cast<uint8_t>(cartridge), static_cast<uint8_t>(dimm))) return false;
    const uint32_t status = Field(record, resmem::kDimmStatus);
    return status == resmem::kDimmNotPresent || status == resmem::kDimmInUse;
}
