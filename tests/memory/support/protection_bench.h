// A bench for the memory protection tests: a simulated machine that plays the firmware a case
// sets, the platform layer that answers from it, a total memory device carrying the three tests,
// and the operator at the host.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/machine/simulated/simulated_machine.h"
#include "host/xml.h"
#include "memory/memory_test_component.h"
#include "memory/protection/zel_mirror_test.h"
#include "memory/protection/zel_ols_test.h"
#include "memory/protection/zel_raid_test.h"
#include "memory/support/memory_machine.h"
#include "memory/support/operator_host.h"
#include "memory/support/resilient_firmware.h"
#include "memory/support/simulated_platform_layer.h"
#include "memory/total_memory_device.h"

namespace memory_test {

class ProtectionBench : public testing::Test {
protected:
    ProtectionBench() {
        device.AddTest(new ZelMirrorTest(&device));
        device.AddTest(new ZelOlsTest(&device));
        device.AddTest(new ZelRaidTest(&device));
    }

    /// Makes a simulated machine with this firmware the current one.
    host::SimulatedMachine& Play(const ResilientFirmware& firmware) {
        mInstalled.reset();
        const std::filesystem::path file = mDirectory / "machine.xml";
        std::ofstream(file) << firmware.Description();
        auto simulated = std::make_unique<host::SimulatedMachine>(file.string());
        machine = simulated.get();
        mInstalled.emplace(std::move(simulated));
        return *machine;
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
