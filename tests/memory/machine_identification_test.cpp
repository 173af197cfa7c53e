// The identification through the library's entry points, on simulated machines whose SPD is read
// by the board controller or through the SMBus controller that the configuration database names.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "host/machine/machine.h"
#include "host/machine/simulated/simulated_machine.h"
#include "host/xml.h"
#include "memory/support/component_run.h"
#include "memory/support/memory_machine.h"
#include "quenlar/quenlar.h"
#include "support/bytes_read.h"

namespace {

using memory_test::Execute;
using memory_test::InstalledMachine;
using memory_test::StartComponent;
using memory_test::WorkingDirectory;

const std::string kMachines = QUENLAR_MACHINES_DIR;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

using bytes_read::BytesRead;

/// The number of times that the text stands in the reply.
std::size_t Occurrences(const std::string& reply, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = reply.find(text); at != std::string::npos; at = reply.find(text, at + text.size())) ++count;
    return count;
}

/// The names of the SPD structures of an id reply, in their order.
std::vector<std::string> SpdStructures(const std::string& reply) {
    static const std::regex kSpdName("name=\"(spdMemory(Raw)?(_[0-9]+)+)\"");
    std::vector<std::string> names;
    for (auto match = std::sregex_iterator(reply.begin(), reply.end(), kSpdName); match != std::sregex_iterator();
         ++match)
        names.push_back((*match)[1]);
    return names;
}

class MachineIdentification : public testing::Test {
protected:
    ~MachineIdentification() override { Uninitialize(nullptr); }

    /// The id reply on the machine that the file describes.
    std::string Identify(const std::string& machineFile) {
        installed.reset();
        installed.emplace(std::make_unique<host::SimulatedMachine>(machineFile));
        StartComponent();
        return Execute("<id/>");
    }

    WorkingDirectory directory;
    std::optional<InstalledMachine> installed;
};

/// The description of the machine file, its SPD images named by absolute paths, with each
/// replacement made, written into the working directory for a machine to read.
std::string ChangedCopy(const std::string& file, const std::vector<std::pair<std::string, std::string>>& changes,
                        const WorkingDirectory& directory) {
    std::string description = ReadFile(kMachines + file);
    for (const auto& [what, with] : changes) {
        const std::string::size_type at = description.find(what);
        if (at == std::string::npos) ADD_FAILURE() << what << " is not in " << file;
        if (at != std::string::npos) description.replace(at, what.size(), with);
    }
    description = std::regex_replace(description, std::regex("image=\"spd/"), "image=\"" + kMachines + "/spd/");
    std::ofstream(directory / "machine.xml") << description;
    return (directory / "machine.xml").string();
}

// The board controller's road names a module after its board and DIMM; the SMBus controller's
// after card 0 and the module's place in the table.
TEST_F(MachineIdentification, EachRoadNamesTheSpdStructuresOfAModuleInItsOwnWay) {
    const struct {
        const char* machine;
        std::vector<std::string> named;
    } cases[] = {
        {"/spd-over-i2c.xml", {"spdMemory_0_1", "spdMemoryRaw_0_1", "spdMemory_0_2", "spdMemoryRaw_0_2"}},
        {"/spd-over-smbus.xml", {"spdMemory_0_0", "spdMemoryRaw_0_0", "spdMemory_0_1", "spdMemoryRaw_0_1"}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(SpdStructures(Identify(kMachines + each.machine)), each.named) << each.machine;
        Uninitialize(nullptr);
    }
}

// No two structures of one reply share a name: not where two roads read one module, nor where
// the naming rules give two modules one board and DIMM.
TEST_F(MachineIdentification, NoTwoSpdStructuresOfAReplyShareAName) {
    const struct {
        std::string machine;
        std::vector<std::string> named;
    } cases[] = {
        // The driver reads PROC 1 DIMM 1 and 2, and the SMBus controller reads them again.
        {kMachines + "/server.xml",
         {"spdMemory_1_1", "spdMemoryRaw_1_1", "spdMemory_1_2", "spdMemoryRaw_1_2", "spdMemory_2_1", "spdMemoryRaw_2_1",
          "spdMemory_2_2", "spdMemoryRaw_2_2", "spdMemory_0_0", "spdMemoryRaw_0_0", "spdMemory_0_1",
          "spdMemoryRaw_0_1"}},
        // Both locators make DIMM 0 of board 0.
        {ChangedCopy(
             "/spd-over-i2c.xml",
             {{"\"DIMM 1|BANK 0\"", "\"ChannelA-DIMM0|BANK 0\""}, {"\"DIMM 2|BANK 0\"", "\"ChannelB-DIMM0|BANK 0\""}},
             directory),
         {"spdMemory_0_0", "spdMemoryRaw_0_0", "spdMemory_0_0_2", "spdMemoryRaw_0_0_2"}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(SpdStructures(Identify(each.machine)), each.named) << each.machine;
        Uninitialize(nullptr);
    }
}

// An EEPROM entry that gives no SMBus address leaves its DIMM unprobed, and the rest of the
// identification as it would be.
TEST_F(MachineIdentification, EepromEntryWithoutAnAddressLeavesItsDimmUnread) {
    const std::string original = ReadFile(kMachines + "/spd-over-smbus.xml");
    for (const char* entry :
         {R"(<APPARATUS name="EEPROM2" desc="DIMM 2"/>)", R"(<APPARATUS name="EEPROM2" desc="DIMM 2" device=""/>)"}) {
        std::string description = std::regex_replace(original, std::regex("<APPARATUS name=\"EEPROM2\"[^>]*>"), entry);
        description = std::regex_replace(description, std::regex("image=\"spd/"), "image=\"" + kMachines + "/spd/");
        ASSERT_NE(description.find(entry), std::string::npos);
        std::ofstream(directory / "machine.xml") << description;

        const std::string reply = Identify((directory / "machine.xml").string());
        const XmlObject device = *XmlObject(reply).FindFirstMatch(xmldef::device, "");
        EXPECT_EQ(device.FindFirstMatch(xmldef::error, ""), nullptr) << entry << "\n" << reply;
        EXPECT_NE(device.FindFirstMatch(xmldef::property, ""), nullptr) << entry;
        EXPECT_NE(device.FindFirstMatch(xmldef::test, "@name='addressTest'"), nullptr) << entry;
        EXPECT_EQ(SpdStructures(reply), (std::vector<std::string>{"spdMemory_0_0", "spdMemoryRaw_0_0"})) << entry;
        Uninitialize(nullptr);
    }
}

// The server's two collections look up six modules between them, in one reading of the list.
TEST_F(MachineIdentification, ReadsTheSparePartListOnceForAllItsModules) {
    std::string entries;
    for (int entry = 0; entry < 20'000; ++entry) entries += "<spd><checkByte offset='2' value='01'/></spd>";
    entries +=
        "<spd><checkByte offset='2' value='0B'/><checkByte offset='4' value='03'/>"
        "<SparePartNumber>647651-081</SparePartNumber></spd>";
    const std::string list = "<SparePartDimmDeviceList>" + entries + "</SparePartDimmDeviceList>";
    std::ofstream(directory / "MemorySpareParts.xml") << list;

    const uint64_t before = BytesRead();
    const std::string reply = Identify(kMachines + "/server.xml");
    EXPECT_LT(BytesRead() - before, 2 * list.size());
    EXPECT_EQ(Occurrences(reply, "\"647651-081\""), 6u) << reply;
}

// Ramfs stamps a change with the kernel's coarse clock, so that a description rewritten in place at
// its size within one tick keeps its inode, size and times. The next identification reads it
// again all the same: a mended file is never refused with the error of the file it replaced.
TEST_F(MachineIdentification, ReadsAFailedDescriptionAgainAtTheNextIdentification) {
    constexpr int kTries = 30;
    constexpr int kNoRamfs = 255;
    const std::string mount = (directory / "ramfs").string();
    std::filesystem::create_directory(mount);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("ramfs", mount.c_str(), "ramfs", 0, nullptr) != 0)
            _exit(kNoRamfs);
        const std::string file = mount + "/server.xml";
        setenv("QUENLAR_MACHINE", file.c_str(), 1);
        int refused = 0;
        for (int attempt = 0; attempt < kTries; ++attempt) {
            host::InstallMachine(nullptr);
            std::ofstream(file) << R"(<machine produce="Server 100"/>)";
            StartComponent();
            const bool failed = Execute("<id/>").find("unknown attribute") != std::string::npos;
            std::ofstream(file) << R"(<machine product="Server 100"/>)";
            const std::string mended = Execute("<id/>");
            Uninitialize(nullptr);
            if (!failed) _exit(kNoRamfs - 1);
            if (XmlObject(mended).GetTag() != xmldef::idResult) ++refused;
        }
        _exit(refused);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoRamfs) GTEST_SKIP() << "no ramfs in a mount namespace of its own";
    EXPECT_NE(WEXITSTATUS(status), kNoRamfs - 1) << "the faulty description was not refused";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "identifications of the mended description refused";
}

}  // namespace
