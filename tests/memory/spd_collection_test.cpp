#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/xml.h"
#include "memory/spd/part_number_list.h"
#include "memory/support/spd_bench.h"
#include "memory/total_memory_device.h"

namespace {

using spd_bench::DriverRecord;
using spd_bench::Image;
using spd_bench::SpdImage;

// A DDR3 module of JEDEC id 80 CE, and a DDR2 one; their configuration texts.
const Image kDdr3 = SpdImage(0x0B, {{3, 0x02}, {4, 0x03}, {7, 0x09}, {117, 0x80}, {118, 0xCE}});
const Image kDdr2 = SpdImage(0x08, {{3, 0x0E}, {4, 0x0A}, {6, 0x48}, {117, 0x80}, {118, 0xCE}});
constexpr const char* kDdr3Config = "0b_02_03_00_09";
constexpr const char* kDdr2Config = "08_0e_02_08_00";

class SpdCollection : public spd_bench::SpdBench {
protected:
    SpdCollection() { machine.health = true; }

    /// A record whose SPD the driver holds, valid or not.
    void AddDimm(int bank, int module, const std::string& name, const Image& image, bool validSpd = true) {
        AddRecord(bank, module, name);
        machine.driverDimms[{bank, module}] = DriverRecord(bank, module, image, validSpd);
    }

    /// Runs one collection and gives the names of what it added to the identification.
    std::vector<std::string> Collect() {
        TotalMemoryDevice device;
        XmlObject xml;
        device.GetSPDInfo(xml, PartNumberList());
        return spd_bench::ChildNames(xml);
    }
};

TEST_F(SpdCollection, LogsEachValidDimmUnderItsBoardAndItsNameOrOrdinal) {
    AddDimm(0, 1, "  DIMM 1A ", kDdr3);
    AddDimm(1, 1, "DIMM 1", kDdr3, false);  // present without valid SPD, and no board controller to read it
    AddDimm(0, 2, "", kDdr2);
    AddDimm(1, 2, "DIMM 2", kDdr2);
    AddRecord(2, 1, "DIMM 1");  // the driver knows nothing of it

    const std::vector<std::string> expected = {"spdMemory_0_1",    "spdMemoryRaw_0_1", "spdMemory_0_2",
                                               "spdMemoryRaw_0_2", "spdMemory_1_2",    "spdMemoryRaw_1_2"};
    EXPECT_EQ(Collect(), expected);
    // Off the system board a DIMM goes by its ordinal, which counts the DIMM without valid SPD.
    EXPECT_EQ(ReadFile("dimmConfig.log"), std::string("SystemBoard,DIMM 1A,") + kDdr3Config + "\r\n" +
                                              "SystemBoard,DIMM 2," + kDdr2Config + "\r\n" + "Card 1,DIMM 2," +
                                              kDdr2Config + "\r\n");
    EXPECT_FALSE(std::filesystem::exists("DimmVendorExcludeParts.log"));
}

TEST_F(SpdCollection, WithTheDriversCountsEveryLineNamesItsProcessorAndTheDimmsName) {
    machine.cardAndDimmCount = {1, 4, -1};  // cards -1 and 0: boards 0 and 1
    AddDimm(0, 1, "DIMM 1A", kDdr3);
    AddDimm(1, 1, "DIMM 1B", kDdr2);
    AddDimm(1, 2, "", kDdr3);
    AddDimm(2, 1, "DIMM 1C", kDdr3);

    EXPECT_EQ(Collect().size(), 6u);
    EXPECT_EQ(ReadFile("dimmConfig.log"), std::string("Proc 0,DIMM 1A,") + kDdr3Config + "\r\n" + "Proc 1,DIMM 1B," +
                                              kDdr2Config + "\r\n" + "Proc 1,DIMM 2," + kDdr3Config + "\r\n");
}

TEST_F(SpdCollection, ExcludedDimmsAreLoggedOnlyByACollectionThatFindsOne) {
    WriteFile("MemoryVendorExcludeParts.xml",
              "<excludeDimmVendor><excludeDimmInfo excludeDimmVendorName='Acme' excludeDimmJdec117ID='80' "
              "excludeDimmJdec118ID='CE'/></excludeDimmVendor>");
    AddDimm(0, 1, "DIMM 1A", kDdr3);
    AddDimm(0, 2, "DIMM 2A", kDdr2);  // same vendor, but not DDR3
    AddDimm(0, 3, "DIMM 3A", kDdr3);
    Collect();
    // The entry's own line feed stays before the log's line end.
    const std::string excluded = "SystemBoard,DIMM 1A,Acme,80,ce,00\n\r\nSystemBoard,DIMM 3A,Acme,80,ce,00\n\r\n";
    EXPECT_EQ(ReadFile("DimmVendorExcludeParts.log"), excluded);
    const std::string configured = ReadFile("dimmConfig.log");
    EXPECT_EQ(std::count(configured.begin(), configured.end(), '\n'), 3);

    // A list of another kind turns the exclusion off, and the older log stays as it was.
    WriteFile("MemoryVendorExcludeParts.xml",
              "<otherList><excludeDimmInfo excludeDimmVendorName='Acme' "
              "excludeDimmJdec117ID='80' excludeDimmJdec118ID='CE'/></otherList>");
    Collect();
    EXPECT_EQ(ReadFile("DimmVendorExcludeParts.log"), excluded);

    // A new hit replaces the older log.
    WriteFile("MemoryVendorExcludeParts.xml",
              "<excludeDimmVendor><excludeDimmInfo excludeDimmVendorName='Zeta' excludeDimmJdec117ID='80' "
              "excludeDimmJdec118ID='CE' excludeDimmDieRevLocation='0' excludeDimmDieRev='0'/></excludeDimmVendor>");
    machine.driverDimms.erase({0, 3});
    Collect();
    EXPECT_EQ(ReadFile("DimmVendorExcludeParts.log"), "SystemBoard,DIMM 1A,Zeta,80,ce,00\n\r\n");
}

// Another process that still writes the log holds its lock: the collection waits for it, and
// only then empties the log.
TEST_F(SpdCollection, DimmConfigLogIsLockedBeforeItIsEmptied) {
    AddDimm(0, 1, "DIMM 1A", kDdr3);
    const std::string older = "SystemBoard,DIMM 1A,08_0e_02_08_00\r\nSystemBoard,DIMM 2A,08_0e_02_08_00\r\n";
    WriteFile("dimmConfig.log", older);

    int locked[2];
    int release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        alarm(10);
        const int fd = open("dimmConfig.log", O_WRONLY);
        char byte = 'l';
        if (fd < 0 || lockf(fd, F_LOCK, 0) != 0 || write(locked[1], &byte, 1) != 1) _exit(1);
        if (read(release[0], &byte, 1) != 1) _exit(2);
        _exit(0);  // and the lock goes with the process
    }
    char byte;
    ASSERT_EQ(read(locked[0], &byte, 1), 1);

    std::atomic<bool> finished{false};
    std::thread collection([&] {
        Collect();
        finished = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(finished) << "the collection did not wait for the lock";
    EXPECT_EQ(ReadFile("dimmConfig.log"), older);

    ASSERT_EQ(write(release[1], &byte, 1), 1);
    collection.join();
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile("dimmConfig.log"), std::string("SystemBoard,DIMM 1A,") + kDdr3Config + "\r\n");
    for (int end : {locked[0], locked[1], release[0], release[1]}) close(end);
}

}  // namespace
