// A bit flipped on this machine's own memory is blamed on the modules that the firmware's tables
// map to its physical address. The tables are the test's own, handed to a Linux machine whose root
// is the test's folder; its proc/ and sys/devices/ lead to the real ones, so that the page map
// gives this machine's physical addresses and the kernel's figures are this machine's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/machine/linux/linux_machine.h"
#include "host/machine/simulated/simulated_machine.h"
#include "host/xml.h"
#include "memory/memory_test_component.h"
#include "memory/private/linux_user_space_allocator.h"
#include "memory/private/memory_test_framework.h"
#include "memory/support/component_run.h"
#include "memory/support/flipped_bit.h"
#include "memory/support/memory_machine.h"
#include "memory/total_memory_device.h"
#include "quenlar/quenlar.h"

namespace {

using memory_test::Dimm;
using memory_test::MemoryTables;
using testing::HasSubstr;
using testing::Not;

constexpr uint64_t kFourGiB = uint64_t{4} << 30;

/// This machine's System RAM on both sides of the hole below 4 GiB, in bytes, end exclusive.
struct RamAroundTheHole {
    uint64_t lowEnd = 0;
    uint64_t highStart = ~uint64_t{0};
    uint64_t highEnd = 0;
};

/// From the kernel's map of the physical address space; nothing when the memory does not lie on
/// both sides of a hole below 4 GiB.
std::optional<RamAroundTheHole> ReadRamAroundTheHole() {
    std::ifstream iomem("/proc/iomem");
    RamAroundTheHole ram;
    for (std::string line; std::getline(iomem, line);) {
        unsigned long long first = 0, last = 0;
        char name[64] = {};
        // Top-level entries only: nested ones stand at an indent.
        if (std::sscanf(line.c_str(), "%llx-%llx : %63[^\n]", &first, &last, name) != 3 ||
            std::string(name) != "System RAM")
            continue;
        if (last < kFourGiB) {
            ram.lowEnd = std::max<uint64_t>(ram.lowEnd, last + 1);
        } else if (first >= kFourGiB) {
            ram.highStart = std::min<uint64_t>(ram.highStart, first);
            ram.highEnd = std::max<uint64_t>(ram.highEnd, last + 1);
        } else {
            return std::nullopt;  // a range across 4 GiB: no hole there
        }
    }
    if (ram.lowEnd == 0 || ram.highEnd == 0 || ram.lowEnd >= ram.highStart) return std::nullopt;
    return ram;
}

/// Maps both sides of the hole to the device, as firmware does for a module that holds memory
/// below and above it.
void MapAroundTheHole(MemoryTables& tables, const RamAroundTheHole& ram, uint16_t device) {
    // SMBIOS gives a range by its first and last kilobyte. The range below the hole is the first:
    // the kernel gives a process pages above 4 GiB while it has memory there, so that the word
    // flipped lies in the module's second range.
    tables.Mapping(0, static_cast<uint32_t>(ram.lowEnd / 1024 - 1), device)
        .Mapping(static_cast<uint32_t>(ram.highStart / 1024), static_cast<uint32_t>(ram.highEnd / 1024 - 1), device);
}

std::optional<MemoryTables> OneModuleAroundTheHole(const RamAroundTheHole& ram) {
    MemoryTables tables;
    tables.Array(0x1000);
    MapAroundTheHole(tables, ram, tables.Device(Dimm{.locator = "DIMM 2"}));
    return tables;
}

// Mapped once more at 1 TiB, so that the word flipped lies in the middle one of three ranges.
std::optional<MemoryTables> OneModuleInThreeRanges(const RamAroundTheHole& ram) {
    constexpr uint32_t kOneTiBInKilobytes = uint32_t{1} << 30, kOneGiBInKilobytes = uint32_t{1} << 20;
    MemoryTables tables;
    tables.Array(0x1000);
    const uint16_t device = tables.Device(Dimm{.locator = "DIMM 2"});
    MapAroundTheHole(tables, ram, device);
    tables.Mapping(kOneTiBInKilobytes, kOneTiBInKilobytes + kOneGiBInKilobytes - 1, device);
    return tables;
}

// Interleaved across two channels, each module holds a share of every range.
std::optional<MemoryTables> InterleavedModules(const RamAroundTheHole& ram, const std::vector<Dimm>& modules) {
    MemoryTables tables;
    tables.Array(0x1000);
    for (const Dimm& module : modules) MapAroundTheHole(tables, ram, tables.Device(module));
    return tables;
}

std::optional<MemoryTables> TwoInterleavedModules(const RamAroundTheHole& ram) {
    return InterleavedModules(ram, {Dimm{.locator = "ChannelA-DIMM0"}, Dimm{.locator = "ChannelB-DIMM0"}});
}

// Firmware that numbers the sockets of each channel alike tells them apart only by the channel.
std::optional<MemoryTables> TwoInterleavedModulesOfOneLocator(const RamAroundTheHole& ram) {
    return InterleavedModules(
        ram, {Dimm{.locator = "DIMM 3", .bank = "P0 CHANNEL A"}, Dimm{.locator = "DIMM 3", .bank = "P0 CHANNEL B"}});
}

std::optional<MemoryTables> NoFirmwareTables(const RamAroundTheHole&) {
    return std::nullopt;
}

/// A test folder as the root of the machine's kernel trees.
class MachineRoot {
public:
    explicit MachineRoot(const std::optional<MemoryTables>& firmware) {
        std::filesystem::create_directories(mDirectory / "sys");
        std::filesystem::create_directory_symlink("/proc", mDirectory / "proc");
        std::filesystem::create_directory_symlink("/sys/devices", mDirectory / "sys/devices");
        if (!firmware) return;
        const host::SmbiosTables tables = firmware->Tables();
        std::filesystem::create_directories(mDirectory / "sys/firmware/dmi/tables");
        Write("sys/firmware/dmi/tables/smbios_entry_point", tables.entryPoint);
        Write("sys/firmware/dmi/tables/DMI", tables.table);
    }

    std::string Path() const { return (mDirectory / "").string(); }

private:
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        std::ofstream(mDirectory / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Its links go when it does: the working directory is removed without following them.
    memory_test::WorkingDirectory mDirectory;
};

/// The compare error of an address test whose first chunk another process changes between the
/// writing and the reading pass, and the physical address that the machine gave the word.
struct FlippedBit {
    std::string error;
    uint64_t physical = 0;
};

FlippedBit FlipABit(std::unique_ptr<host::Machine> machine) {
    const memory_test::InstalledMachine installed(std::move(machine));
    memory_test::StartComponent();
    memory_test::Execute("<id/>");
    MemoryTestComponent& component = *GetMemoryTestComponent();
    auto& device = dynamic_cast<TotalMemoryDevice&>(**component.BeginDevices());

    auto* algorithm = new FlippedByAnotherProcess;
    MemoryTestFramework test("addressTest", "Address test", "", &device, new LinuxUserSpaceAllocator, algorithm);
    XmlObject command("<runTest endAddress='64M' retries='0'/>");
    const XmlObject result(test.Run(command));
    const XmlObject* error = result.FindFirstMatch("error", "");
    const uint64_t physical = algorithm->physical;
    Uninitialize(nullptr);

    if (error == nullptr) {
        ADD_FAILURE() << "the flipped bit was not found";
        return {"", physical};
    }
    std::cout << "[ flipped  ] at 0x" << std::hex << physical << std::dec << ": " << error->GetContent() << "\n";
    return {error->GetContent(), physical};
}

/// The same on this machine, with the given firmware tables.
FlippedBit FlipABit(const std::optional<MemoryTables>& firmware) {
    const MachineRoot root(firmware);
    FlippedBit flipped = FlipABit(std::make_unique<host::LinuxMachine>(root.Path()));
    EXPECT_NE(flipped.physical, kHiddenPhysicalAddress) << "the kernel hid the flipped word's frame";
    return flipped;
}

std::string FlippedBitError(const std::optional<MemoryTables>& firmware) {
    return FlipABit(firmware).error;
}

std::optional<RamAroundTheHole> RamAroundTheHoleAsRoot() {
    if (geteuid() != 0) return std::nullopt;
    return ReadRamAroundTheHole();
}

constexpr const char* kCannotPlace =
    "the kernel shows physical addresses to root only, and this test needs memory on both sides of a hole below 4 GiB";

TEST(ThisMachine, NamesTheModulesThatTheFirmwareMapsToAFlippedBit) {
    const std::optional<RamAroundTheHole> ram = RamAroundTheHoleAsRoot();
    if (!ram) GTEST_SKIP() << kCannotPlace;

    const struct {
        const char* firmware;
        std::function<std::optional<MemoryTables>(const RamAroundTheHole&)> tables;
        const char* named;
    } cases[] = {
        {"one module on both sides of the hole", OneModuleAroundTheHole, "Bank 0 - DIMM 2, Failed address 0x"},
        {"two interleaved modules of one name", TwoInterleavedModules,
         "Bank 0 - DIMM 0 (ChannelA-DIMM0) or Bank 0 - DIMM 0 (ChannelB-DIMM0), Failed address 0x"},
        {"two interleaved modules of one locator", TwoInterleavedModulesOfOneLocator,
         "Bank 0 - DIMM 3 (P0 CHANNEL A DIMM 3) or Bank 0 - DIMM 3 (P0 CHANNEL B DIMM 3), Failed address 0x"},
        // The kernel's figures stand in for the firmware's, and know no module.
        {"no firmware tables", NoFirmwareTables,
         "The firmware maps no memory module to this address, Failed address 0x"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.firmware);
        const std::string error = FlippedBitError(each.tables(*ram));
        EXPECT_THAT(error, HasSubstr(std::string("Device, ") + each.named));
        EXPECT_THAT(error, Not(HasSubstr("DIMM 1")));
    }
}

TEST(ThisMachine, NamesTheModuleOfAFlippedBitInTheMiddleOfItsThreeRanges) {
    const std::optional<RamAroundTheHole> ram = RamAroundTheHoleAsRoot();
    if (!ram) GTEST_SKIP() << kCannotPlace;
    const FlippedBit flipped = FlipABit(OneModuleInThreeRanges(*ram));
    ASSERT_GE(flipped.physical, ram->highStart) << "the word lies below the hole, in the first range";
    EXPECT_THAT(flipped.error, HasSubstr("Device, Bank 0 - DIMM 2, Failed address 0x"));
}

TEST(ThisMachine, CountsTheInterleavedModulesOfAFlippedBitThatNothingTellsApart) {
    const std::optional<RamAroundTheHole> ram = RamAroundTheHoleAsRoot();
    if (!ram) GTEST_SKIP() << kCannotPlace;
    const Dimm alike{.locator = "DIMM 1A", .bank = ""};
    const std::string error = FlippedBitError(InterleavedModules(*ram, {alike, alike, alike, alike}));
    EXPECT_THAT(error,
                HasSubstr("Device, Bank 0 - DIMM 1A (one of 4 modules that the firmware does not tell apart), Failed"));
}

// The memory under test is this machine's, which the simulated server's modules do not hold:
// naming one of them would blame a module that the word is not on.
TEST(SimulatedMachine, SaysThatItCannotPlaceAFlippedBitAmongItsModules) {
    const memory_test::WorkingDirectory directory;  // for the details log
    const FlippedBit flipped =
        FlipABit(std::make_unique<host::SimulatedMachine>(std::string(QUENLAR_MACHINES_DIR) + "/server.xml"));
    EXPECT_THAT(flipped.error, HasSubstr("Device, The simulated machine cannot place this machine's memory among the "
                                         "modules that it describes: no memory module can be named, Failed address"));
}

}  // namespace
