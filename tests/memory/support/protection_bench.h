// A bench for the memory protection tests: a simulated machine that plays the firmware a case
// sets, the platform layer that answers from it, a total memory device carrying the three tests,
// and the operator at the host.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/machine/simulated/simulated_machine.h"
#include "host/xml.h"
#include "memory/memory_test_component.h"
#include "memory/private/platform_layer.h"
#include "memory/protection/resilient_memory_records.h"
#include "memory/protection/zel_mirror_test.h"
#include "memory/protection/zel_ols_test.h"
#include "memory/protection/zel_raid_test.h"
#include "memory/support/memory_machine.h"
#include "memory/support/operator_host.h"
#include "memory/support/resilient_firmware.h"
#include "memory/support/simulated_platform_layer.h"
#include "memory/total_memory_device.h"

namespace memory_test {

/// The prompts before and after the configuration check of the tests that ask the operator first.
constexpr char kBeforeConfigurationCheck[] =
    "After clicking OK, the test will verify that the system is configured for this test";
constexpr char kAfterConfigurationCheck[] =
    "Completed verifying that the system is configured for this test. Click OK to continue.";

/// A firmware configured for a mode by that word of the configuration record, with the subsystem
/// status and the cartridge online in the health given; a case adds the cartridge's DIMMs.
inline ResilientFirmware ConfiguredFirmware(size_t mode, resmem::SubsystemStatus status, int cartridge,
                                            resmem::CartridgeHealth health) {
    ResilientFirmware firmware;
    SetWord(firmware.records, ConfigurationRecord(), mode, 1);
    SetWord(firmware.records, StatusRecord(), resmem::kSubsystemStatus, status);
    SetWord(firmware.records, CartridgeRecord(cartridge), resmem::kCartridgeState, resmem::kCartridgeOnline);
    SetWord(firmware.records, CartridgeRecord(cartridge), resmem::kCartridgeHealth, health);
    return firmware;
}

/// A firmware that a test finds fault with: how a case changes the one that passes, the title of
/// the error it draws, and how many questions the operator is asked before it.
struct FirmwareFault {
    const char* name;
    std::function<void(ResilientFirmware&)> change;
    const char* title;
    size_t questions;
};

class ProtectionBench : public testing::Test {
protected:
    ProtectionBench() {
        device.AddTest(new ZelMirrorTest(&device));
        device.AddTest(new ZelOlsTest(&device));
        device.AddTest(new ZelRaidTest(&device));
    }

    /// Makes a simulated machine with this firmware the current one, with the operator's timeline
    /// started afresh.
    host::SimulatedMachine& Play(const ResilientFirmware& firmware) {
        host.timeline.clear();
        mInstalled.reset();
        const std::filesystem::path file = mDirectory / "machine.xml";
        std::ofstream(file) << firmware.Description();
        auto simulated = std::make_unique<host::SimulatedMachine>(file.string());
        machine = simulated.get();
        mInstalled.emplace(std::move(simulated));
        return *machine;
    }

    /// Plays the firmware as the change leaves it.
    host::SimulatedMachine& Play(ResilientFirmware firmware, const std::function<void(ResilientFirmware&)>& change) {
        change(firmware);
        return Play(firmware);
    }

    ZelTest& TestNamed(const std::string& name) { return dynamic_cast<ZelTest&>(*device.FindTest(name)); }

    /// What a run came to: its state, and its error's title and description (empty when it has
    /// none).
    struct Outcome {
        std::string state;
        std::string title;
        std::string description;
    };
    /// Runs the test once, without retries unless the attributes ask for them.
    Outcome Run(const std::string& name, const std::string& attributes = "retries='0'") {
        XmlObject command("<runTest test='" + name + "' " + attributes + "/>");
        const XmlObject result(TestNamed(name).Run(command));
        Outcome outcome{result.GetAttributeValue(xmldef::currentState, ""), "", ""};
        for (const XmlObject& child : result.Children()) {
            if (child.GetTag() != xmldef::error) continue;
            outcome.title = child.GetAttributeValue(xmldef::key, "");
            outcome.description = child.GetContent();
        }
        return outcome;
    }
    /// Runs the test once as on Linux, where no platform layer reaches the firmware.
    Outcome RunWithoutPlatformLayer(const std::string& name) {
        std::unique_ptr<PlatformLayer> simulated = InstallPlatformLayer(nullptr);
        const Outcome outcome = Run(name);
        InstallPlatformLayer(std::move(simulated));
        return outcome;
    }

private:
    WorkingDirectory mDirectory;
    std::optional<InstalledMachine> mInstalled;
    InstalledPlatformLayer mLayer;
    MemoryTestComponent mComponent;

protected:
    host::SimulatedMachine* machine = nullptr;
    OperatorHost host{mComponent};
    TotalMemoryDevice device;  // named against the component that the host installs
};

}  // namespace memory_test
