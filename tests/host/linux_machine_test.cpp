/*
 * Tests LinuxMachine against a scratch directory that stands in for the root of the file system.
 * Each fixture test writes the kernel files it needs there, calls the dvm functions or
 * GetPhysicalAddressFromVirtual, which work on the installed machine, and compares the answers.
 * Several tests rewrite the files between calls on one machine, so they also require that answers
 * follow the files as they are now. The test at the end uses no scratch root and reads the running
 * system instead.
 */
#include "host/machine/linux/linux_machine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <utility>
#include <vector>

#include "host/errors.h"
#include "host/hardware.h"
#include "host/smbios/smbios.h"
#include "host/text.h"
#include "host/xml.h"
#include "machine_test_support.h"

namespace {

using machine_test::InstalledMachine;
using machine_test::ScratchDirectory;

// Marks the table built from kernel files, so a test can tell by the first device's locator
// whether the firmware's tables were used.
constexpr const char* kFallbackLocator = "System memory (reported by the kernel, not by the firmware)";

/// A machine whose kernel trees are files that the test writes.
class LinuxMachine : public testing::Test {
protected:
    LinuxMachine() : installed(std::make_unique<host::LinuxMachine>(root.Path().string())) {}

    /// Online memory blocks of the given size, and as many offline ones.
    void WriteMemoryBlocks(uint64_t blockBytes, int online, int offline = 0) const {
        // The size is written in hexadecimal without a 0x prefix, so 128 MiB appears as 8000000.
        root.Write("sys/devices/system/memory/block_size_bytes",
                   strprintf("%llx\n", static_cast<unsigned long long>(blockBytes)));
        // Blocks are numbered from 0 with the online ones first: for 3 online and 1 offline,
        // memory0 to memory2 hold 1 and memory3 holds 0.
        for (int block = 0; block < online + offline; ++block) {
            root.Write(strprintf("sys/devices/system/memory/memory%d/online", block), block < online ? "1\n" : "0\n");
        }
    }

    // The index only names the directory; the level comes from its own file, so the two need not
    // agree.
    void WriteCache(int index, int level, const char* size) const {
        const std::string directory = strprintf("sys/devices/system/cpu/cpu0/cache/index%d/", index);
        root.Write(directory + "level", std::to_string(level) + "\n");
        root.Write(directory + "size", std::string(size) + "\n");
    }

    void WriteFirmwareTables(const host::SmbiosTables& tables) const {
        root.Write("sys/firmware/dmi/tables/smbios_entry_point", tables.entryPoint);
        root.Write("sys/firmware/dmi/tables/DMI", tables.table);
    }

    // Reads one attribute of a property in a structure of the given type. The default "(none)"
    // keeps a missing attribute apart from one that is present but empty, a difference several
    // tests rely on.
    static std::string Property(const XmlObject& smbios, int type, const char* name, const char* attribute) {
        return smbios.GetXpathValue(strprintf("structure[@type='%d']/property[@name='%s']/@%s", type, name, attribute),
                                    "(none)");
    }

    // Must be declared before installed: members are constructed in this order, and the machine is
    // given this directory's path. Destruction runs the other way, so the directory outlasts the
    // holder of the machine.
    ScratchDirectory root;
    InstalledMachine installed;
};

TEST_F(LinuxMachine, PciConfigurationComesFromTheFunctionsFile) {
    // Each byte holds its own offset, so a value read shows which bytes it came from and in which
    // order: the four bytes at 0 make 0x03020100.
    std::vector<uint8_t> config(64);
    std::iota(config.begin(), config.end(), 0);
    const std::string file = root.Write("sys/bus/pci/devices/0000:00:1f.3/config", config);

    EXPECT_EQ(dvmGetPciConfigDWORD(0, 0x1F, 3, 0x00), 0x03020100u);
    EXPECT_EQ(dvmGetPciConfigWORD(0, 0x1F, 3, 0x3E), 0x3F3E);
    EXPECT_EQ(dvmGetPciConfigBYTE(0, 0x1F, 3, 0x3C), 0x3C);
    // As for an ordinary user, whom the kernel shows the first 64 bytes only.
    EXPECT_EQ(dvmGetPciConfigDWORD(0, 0x1F, 3, 0x40), 0xFFFFFFFFu);
    // The word needs bytes 0x3F and 0x40, and the file ends after 0x3F. The whole value must then
    // be all ones, not one real byte beside a made-up one.
    EXPECT_EQ(dvmGetPciConfigWORD(0, 0x1F, 3, 0x3F), 0xFFFF);
    // Function 2 has no file, which reads as all ones, just like an offset past the end.
    EXPECT_EQ(dvmGetPciConfigDWORD(0, 0x1F, 2, 0x00), 0xFFFFFFFFu);

    dvmSetPciConfigDWORD(0, 0x1F, 3, 0x10, 0xFED0C001);
    EXPECT_EQ(dvmGetPciConfigDWORD(0, 0x1F, 3, 0x10), 0xFED0C001u);
    // Looks at the file itself, so a write that was only remembered by the machine would fail. The
    // low byte of 0xFED0C001 comes first, hence 0x01 at offset 0x10.
    std::ifstream written(file, std::ios::binary);
    written.seekg(0x10);
    EXPECT_EQ(written.get(), 0x01);
}

TEST_F(LinuxMachine, PciSummaryListsEveryFunctionOfSegmentZero) {
    root.Write("sys/bus/pci/devices/0000:00:1f.3/config", std::vector<uint8_t>{0x86, 0x80, 0x22, 0xA3});
    root.Write("sys/bus/pci/devices/0000:3a:00.0/config", std::vector<uint8_t>{0xE4, 0x14, 0x5F, 0x16});
    // Lies in segment 1, so it must be missing from the summary, which leaves two functions.
    root.Write("sys/bus/pci/devices/0001:00:00.0/config", std::vector<uint8_t>{0x86, 0x80, 0x00, 0x00});

    XmlObject summary(dvmGetPCISummary());
    const std::vector<XmlObject*> functions = summary.FindObjects("structure");
    ASSERT_EQ(functions.size(), 2u);
    EXPECT_EQ(functions[0]->GetProperty("vendorId"), "8086");
    // Ids are given in lower-case hexadecimal, low byte first in the file: 22 A3 becomes a322.
    // Bus, device and function are decimal, so 1f is 31 and 3a is 58.
    EXPECT_EQ(functions[0]->GetProperty("deviceId"), "a322");
    EXPECT_EQ(functions[0]->GetProperty("device"), "31");
    EXPECT_EQ(functions[0]->GetProperty("function"), "3");
    EXPECT_EQ(functions[1]->GetProperty("vendorId"), "14e4");
    EXPECT_EQ(functions[1]->GetProperty("bus"), "58");
}

TEST_F(LinuxMachine, FallbackTableHoldsTheOnlineMemoryAndTheLargestCache) {
    WriteMemoryBlocks(0x8000000, 3, 1);  // 128 MiB blocks
    // Deliberately differs from the blocks' total: the expected 384 MiB shows that online blocks
    // take precedence over MemTotal.
    root.Write("proc/meminfo", "MemTotal:         300000 kB\n");
    WriteCache(0, 1, "32K");
    WriteCache(2, 2, "1024K");
    WriteCache(3, 3, "32768K");

    XmlObject smbios(dvmGetSmbiosInfo());
    EXPECT_EQ(Property(smbios, 16, "use", "raw"), "3");
    // Three online blocks of 128 MiB make 384; the offline fourth is not counted.
    EXPECT_EQ(Property(smbios, 17, "size", "raw"), "384");
    EXPECT_EQ(Property(smbios, 17, "deviceLocator", "value"), kFallbackLocator);
    EXPECT_EQ(Property(smbios, 17, "bankLocator", "value"), "");
    EXPECT_EQ(Property(smbios, 20, "StartAddr", "raw"), "0H");
    EXPECT_EQ(Property(smbios, 20, "EndAddr", "raw"), "5FFFFH");  // 384 MiB in KiB, less one
    EXPECT_EQ(Property(smbios, 7, "installedCacheSize", "raw"), "32768");
    // An empty value rather than "(none)" shows that the structure and its property exist even
    // though no product name is known.
    EXPECT_EQ(Property(smbios, 1, "productName", "value"), "");
    // Exactly one structure for each of the types 1, 7, 16, 17 and 20 checked above.
    EXPECT_EQ(smbios.FindObjects("structure").size(), 5u);
}

TEST_F(LinuxMachine, FallbackTableMapsTheMemoryUpToItsHighestBlockOverTheHolesBelow) {
    // 128 MiB blocks 0, 1, 4 and 5 online, 6 offline: memory around a hole that devices use.
    root.Write("sys/devices/system/memory/block_size_bytes", "8000000\n");
    // The size and the mapped range come apart here: four online blocks make 512 MiB, but the
    // range must reach the end of block 5, which is 6 * 128 = 768 MiB. The offline block 6 adds to
    // neither.
    for (const int block : {0, 1, 4, 5})
        root.Write(strprintf("sys/devices/system/memory/memory%d/online", block), "1\n");
    root.Write("sys/devices/system/memory/memory6/online", "0\n");

    const XmlObject smbios(dvmGetSmbiosInfo());
    EXPECT_EQ(Property(smbios, 17, "size", "raw"), "512");
    EXPECT_EQ(Property(smbios, 20, "StartAddr", "raw"), "0H");
    EXPECT_EQ(Property(smbios, 20, "EndAddr", "raw"), "BFFFFH");  // the end of block 5, 768 MiB, in KiB less one
}

TEST_F(LinuxMachine, FallbackTableSizesTheMemoryByMemTotalWithoutMemoryBlocks) {
    // MemFree stands first so that the value must be found by its key and not by its line. 2097152
    // kB divided by 1024 gives the 2048 MiB expected.
    root.Write("proc/meminfo", "MemFree:  100 kB\nMemTotal:        2097152 kB\n");
    const XmlObject smbios(dvmGetSmbiosInfo());
    EXPECT_EQ(Property(smbios, 17, "size", "raw"), "2048");
    // With no cache files written there is no cache size at all, not a size of 0.
    EXPECT_EQ(Property(smbios, 7, "installedCacheSize", "raw"), "(none)");
}

TEST_F(LinuxMachine, FallbackTableGivesSizesBeyondFifteenBitsInTheExtendedField) {
    WriteMemoryBlocks(0x40000000, 40);  // 1 GiB blocks
    const XmlObject smbios(dvmGetSmbiosInfo());
    // 40 blocks of 1 GiB are 40960 MiB, more than the 15 bits of the size word can hold. The word
    // then carries 0x7FFF, or 32767, and the real size moves to the extended field.
    EXPECT_EQ(Property(smbios, 17, "size", "raw"), "32767");
    EXPECT_EQ(Property(smbios, 17, "extendedSize", "raw"), "40960");
}

/// A memory device's formatted area up to its extended size: its array, its size word and, for
/// the word 0x7FFF, the extended size in MiB; the locator is string 1.
std::vector<uint8_t> MemoryDevice(uint16_t array, uint16_t size, uint32_t extended = 0) {
    // The builder is given the type and handle separately, so these bytes begin after the
    // four-byte structure header. That is why 4 is subtracted here and from each offset below,
    // which lets the offsets be written as the SMBIOS standard counts them.
    std::vector<uint8_t> device(0x20 - 4);
    // Stores a value low byte first: 0xFFFE at offset 0x06 puts FE at index 2 and FF at index 3.
    // An offset outside the area makes at() throw instead of writing past the vector.
    const auto set = [&](size_t offset, uint64_t value, size_t width) {
        for (size_t i = 0; i < width; ++i) device.at(offset - 4 + i) = static_cast<uint8_t>(value >> (8 * i));
    };
    set(0x04, array, 2);
    set(0x06, 0xFFFE, 2);  // no error information
    set(0x08, 72, 2);
    set(0x0A, 64, 2);
    set(0x0C, size, 2);
    set(0x0E, 0x09, 1);  // DIMM
    set(0x10, 1, 1);
    set(0x1C, extended, 4);
    return device;
}

// The rule by which the memory component finds the memory in the tables: a device with a size
// in an array of use 3, system memory. Tables that give none leave it with nothing to test.
TEST_F(LinuxMachine, FirmwareTablesAreUsedWhenTheyPlaceMemoryInASystemMemoryArray) {
    // Gives the kernel side 1 GiB to report, so the fallback table has memory to describe whenever
    // the firmware's tables are refused.
    WriteMemoryBlocks(0x8000000, 8);
    constexpr uint16_t kArray = 0x1000, kVideoArray = 0x1001, kProcessor = 0x0400;
    const std::vector<uint8_t> systemArray = {0x03, 0x03, 0x06, 0, 0, 0, 0x02, 0xFE, 0xFF, 0x01, 0x00};
    // Differs from the system array in its second byte, the use, which is 4 instead of 3, and in
    // its third. Devices that refer to it must not count as system memory.
    const std::vector<uint8_t> videoArray = {0x03, 0x04, 0x03, 0, 0, 0, 0x02, 0xFE, 0xFF, 0x01, 0x00};
    // The size word counts MiB, or KiB when its top bit is set: 0x2000 is 8 GiB and 0x8000 is 0
    // KiB. 0xFFFF means unknown, and 0x7FFF refers to the extended size, so that word with an
    // extended size of 0 still describes no memory.
    const struct {
        const char* what;
        std::vector<std::vector<uint8_t>> devices;  // the locators name them DIMM 1, DIMM 2 and so on
        const char* locator;                        // of the first device in the document
    } cases[] = {
        {"8 GiB in the array", {MemoryDevice(kArray, 0x2000)}, "DIMM 1"},
        {"an empty socket", {MemoryDevice(kArray, 0x0000)}, kFallbackLocator},
        {"a size unknown", {MemoryDevice(kArray, 0xFFFF)}, kFallbackLocator},
        {"0 KB", {MemoryDevice(kArray, 0x8000)}, kFallbackLocator},
        {"an extended size of 0", {MemoryDevice(kArray, 0x7FFF, 0)}, kFallbackLocator},
        {"an extended size of 32 GiB", {MemoryDevice(kArray, 0x7FFF, 32768)}, "DIMM 1"},
        {"in a processor, as one hypervisor has it",
         {MemoryDevice(kProcessor, 0x2000), MemoryDevice(kProcessor, 0x2000), MemoryDevice(kProcessor, 0x2000)},
         kFallbackLocator},
        {"in video memory", {MemoryDevice(kVideoArray, 0x2000)}, kFallbackLocator},
        {"in no array at all", {MemoryDevice(0xFFFE, 0x2000)}, kFallbackLocator},
        {"in video memory, and in the array",
         {MemoryDevice(kVideoArray, 0x2000), MemoryDevice(kArray, 0x2000)},
         "DIMM 1"},
    };
    for (const auto& c : cases) {
        host::SmbiosBuilder tables;
        // Present in all cases so that a device naming this handle points at a real structure of
        // the wrong type, unlike the case of 0xFFFE, which names none.
        tables.Add(4, kProcessor, {0x01, 0x03, 0x02}, {"CPU 1"});
        tables.Add(16, kArray, systemArray).Add(16, kVideoArray, videoArray);
        for (size_t i = 0; i < c.devices.size(); ++i)
            tables.Add(17, static_cast<uint16_t>(0x1100 + i), c.devices[i], {"DIMM " + std::to_string(i + 1)});
        WriteFirmwareTables(tables.Build());
        const XmlObject smbios(dvmGetSmbiosInfo());
        // One suitable device is enough for the firmware's tables to be used whole. In the last
        // case the first device listed is the one in video memory, so DIMM 1 is expected although
        // DIMM 2 is the one that qualifies.
        EXPECT_EQ(Property(smbios, 17, "deviceLocator", "value"), c.locator) << c.what;
    }

    // A populated device behind an entry point that does not add up is not read at all.
    host::SmbiosTables broken = host::SmbiosBuilder()
                                    .Add(16, kArray, systemArray)
                                    .Add(17, 0x1100, MemoryDevice(kArray, 0x2000), {"DIMM 1"})
                                    .Build();
    // The entry point's bytes must add up to 0 modulo 256, and raising one of them by 1 breaks
    // that. The same array and device are accepted with an intact entry point, so only the
    // checksum can cause the fallback.
    ++broken.entryPoint[5];  // the checksum
    WriteFirmwareTables(broken);
    EXPECT_EQ(Property(XmlObject(dvmGetSmbiosInfo()), 17, "deviceLocator", "value"), kFallbackLocator);
}

TEST_F(LinuxMachine, PortsAreBytesOfTheDevPortFile) {
    // Asked before the file exists: a port that cannot be read gives 0xFF rather than an error.
    EXPECT_EQ(dvmIoportinb(0x80), 0xFF);
    std::vector<uint8_t> ports(0x100);
    std::iota(ports.begin(), ports.end(), 0);
    root.Write("dev/port", ports);
    EXPECT_EQ(dvmIoportinb(0x80), 0x80);
    dvmIoportoutb(0x81, 0x5A);
    EXPECT_EQ(dvmIoportinb(0x81), 0x5A);
    // The file has 0x100 bytes, so 0xFF is the last port in it and this one lies just past the
    // end.
    EXPECT_EQ(dvmIoportinb(0x100), 0xFF);
}

TEST_F(LinuxMachine, PhysicalAddressComesFromThePageMapUnlessTheFrameIsHidden) {
    const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    constexpr uint64_t kPresent = uint64_t{1} << 63;
    // One entry per virtual page, with the frame number in the low bits and bit 63 set for a page
    // in memory. Entry 3 has a frame but lacks that bit, so its number must not be used.
    const std::vector<uint64_t> entries = {0, kPresent | 0x1234, kPresent, 0x1234};
    std::vector<uint8_t> bytes(entries.size() * sizeof(uint64_t));
    std::memcpy(bytes.data(), entries.data(), bytes.size());
    root.Write("proc/self/pagemap", bytes);

    // Makes an address inside the given page; it is only translated, never dereferenced. With
    // 4096-byte pages, page 1 gives 0x1123, and frame 0x1234 turns that into 0x1234123: the offset
    // in the page is kept.
    const auto at = [&](uint64_t pageNumber) { return reinterpret_cast<const void*>(pageNumber * page + 0x123); };
    EXPECT_EQ(GetPhysicalAddressFromVirtual(at(1)), 0x1234 * page + 0x123);
    EXPECT_EQ(GetPhysicalAddressFromVirtual(at(2)), ~uint64_t{0});  // frame hidden: 0
    EXPECT_EQ(GetPhysicalAddressFromVirtual(at(3)), ~uint64_t{0});  // not present
    // The map holds four entries, so entry 9 cannot be read. Failures give all ones because 0
    // could be a real address.
    EXPECT_EQ(GetPhysicalAddressFromVirtual(at(9)), ~uint64_t{0});  // past the map
}

// The kernel ends a process that takes more than its cgroup's memory limit, or one above it,
// allows, however much is free: what the process may take is the least of these.
TEST_F(LinuxMachine, FreeMemoryIsTheLeastOfMemFreeAndWhatEachCgroupLimitLeaves) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    // In a mountinfo line the fourth field is the part of the hierarchy that is mounted and the
    // fifth is where it is mounted. Both are needed to turn a cgroup's path into a directory.
    const std::string unified = "30 25 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
    // Version 1 controllers have mounts of their own beside a version 2 mount. Memory limits must
    // be looked up under the mount whose options name memory, not under the unified one.
    const std::string hybrid =
        "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
        "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
        "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime shared:12 - cgroup cgroup rw,memory\n"
        "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
    const std::string service = "0::/system.slice/quenlar.service\n";
    // The process is listed once per hierarchy. The memory line gives the path for the version 1
    // limits, and the line starting with 0:: belongs to version 2.
    const std::string job = "5:cpu,cpuacct:/\n4:memory:/user.slice/job\n0::/user.slice/job\n";
    const std::string v2 = "sys/fs/cgroup/system.slice/", v1 = "sys/fs/cgroup/memory/user.slice/";
    // Each limit leaves itself less its usage, and the least result counts. In the v2 case, 1024 -
    // 100 = 924 MiB. With the slice, 2048 - 1536 = 512 MiB beats the service's 924. A usage above
    // the limit leaves 0 instead of wrapping around. The huge version 1 limits leave more than is
    // free, so they change nothing.
    const struct {
        const char* what;
        std::string cgroup, mounts;
        // Limit and usage files with paths relative to the scratch root. In the container case the
        // mount point is written with \040, the octal escape for a space, and must be found as
        // "run/box cgroups".
        std::vector<std::pair<std::string, std::string>> files;
        uint64_t expected;
    } cases[] = {
        {"no cgroup file", "", unified, {}, 8192 * kMiB},
        {"v2",
         service,
         unified,
         {{v2 + "quenlar.service/memory.max", "1073741824\n"}, {v2 + "quenlar.service/memory.current", "104857600\n"}},
         924 * kMiB},
        {"v2 without a limit",
         service,
         unified,
         {{v2 + "quenlar.service/memory.max", "max\n"}, {v2 + "quenlar.service/memory.current", "104857600\n"}},
         8192 * kMiB},
        {"v2, the slice's limit leaving less than the service's",
         service,
         unified,
         {{v2 + "quenlar.service/memory.max", "1073741824\n"},
          {v2 + "quenlar.service/memory.current", "104857600\n"},
          {v2 + "memory.max", "2147483648\n"},
          {v2 + "memory.current", "1610612736\n"}},
         512 * kMiB},
        {"v2, a usage over the limit",
         service,
         unified,
         {{v2 + "quenlar.service/memory.max", "104857600\n"}, {v2 + "quenlar.service/memory.current", "209715200\n"}},
         0},
        {"v2, a limit larger than the free memory",
         service,
         unified,
         {{v2 + "quenlar.service/memory.max", "17179869184\n"}, {v2 + "quenlar.service/memory.current", "0\n"}},
         8192 * kMiB},
        {"v2, a limit whose usage cannot be read",
         service,
         unified,
         {{v2 + "quenlar.service/memory.max", "1048576\n"}},
         8192 * kMiB},
        {"v1 beside v2 without its memory controller",
         job,
         hybrid,
         {{v1 + "job/memory.limit_in_bytes", "1073741824\n"},
          {v1 + "job/memory.usage_in_bytes", "314572800\n"},
          {v1 + "memory.limit_in_bytes", "9223372036854771712\n"},
          {v1 + "memory.usage_in_bytes", "5368709120\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"sys/fs/cgroup/memory/memory.usage_in_bytes", "6442450944\n"}},
         724 * kMiB},
        {"v1, the limit of the cgroup above",
         job,
         hybrid,
         {{v1 + "memory.limit_in_bytes", "536870912\n"}, {v1 + "memory.usage_in_bytes", "268435456\n"}},
         256 * kMiB},
        // A container's mount shows its own cgroup as the hierarchy's root.
        {"a container's mount",
         "0::/machine/box\n",
         "30 25 0:26 /machine/box /run/box\\040cgroups rw - cgroup2 cgroup2 rw\n",
         {{"run/box cgroups/memory.max", "268435456\n"}, {"run/box cgroups/memory.current", "0\n"}},
         256 * kMiB},
        {"a mount that does not show the cgroup",
         "0::/machine/other\n",
         "30 25 0:26 /machine/box /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         {{"sys/fs/cgroup/memory.max", "268435456\n"}, {"sys/fs/cgroup/memory.current", "0\n"}},
         8192 * kMiB},
    };
    for (const auto& c : cases) {
        // Clears the previous case's limits, which would otherwise still apply. This also removes
        // meminfo, so it is written again each time.
        std::filesystem::remove_all(root.Path());
        root.Write("proc/meminfo", "MemTotal:       16777216 kB\nMemFree:         8388608 kB\n");
        // An empty text means that the file is left out, not that it is written empty.
        if (!c.cgroup.empty()) root.Write("proc/self/cgroup", c.cgroup);
        root.Write("proc/self/mountinfo", c.mounts);
        for (const auto& [file, text] : c.files) root.Write(file, text);
        EXPECT_EQ(dvmGetFreeMemory(), c.expected) << c.what;
    }
    // Without MemFree nothing is known to be free, so the answer is 0 even though the last case's
    // cgroup files are still there.
    std::filesystem::remove(root / "proc/meminfo");
    EXPECT_EQ(dvmGetFreeMemory(), 0u) << "no meminfo";
}

// EDAC's numbers are not the firmware's: the record says that an error was corrected, and that
// nothing here tells where.
TEST_F(LinuxMachine, CorrectedErrorThatEdacCountedIsReportedWithNoPlace) {
    const char* const edac = "sys/devices/system/edac/mc/";
    const struct {
        // Paths below the controllers' directory. A null count is not allowed; an empty one writes
        // a file with no number in it.
        std::vector<std::pair<const char*, const char*>> counters;  // below the controllers, and their counts
        bool corrected;
    } cases[] = {
        {{}, false},
        {{{"mc0/ue_count", "0\n"}, {"mc0/ce_count", "0\n"}, {"mc0/dimm0/dimm_ce_count", "0\n"}}, false},
        // Any count is a logged error, however long ago it was made.
        {{{"mc0/ue_count", "0\n"},
          {"mc0/ce_count", "2\n"},
          {"mc0/dimm0/dimm_ce_count", "0\n"},
          {"mc0/dimm2/dimm_ce_count", "2\n"}},
         true},
        // Only the controller holds it: no module's count, ranks, or the legacy chip-select rows.
        {{{"mc1/ue_count", "0\n"}, {"mc1/ce_count", "1\n"}, {"mc1/dimm0/dimm_ce_count", "0\n"}}, true},
        {{{"mc0/ue_count", "0\n"}, {"mc0/ce_count", "5\n"}, {"mc0/rank1/dimm_ce_count", "5\n"}}, true},
        {{{"mc0/ue_count", "0\n"},
          {"mc0/ce_count", "3\n"},
          {"mc0/csrow0/ce_count", "3\n"},
          {"mc0/csrow0/ch1_ce_count", "3\n"}},
         true},
        // A module's count that cannot be read places nothing; entries that are not numbered are
        // not controllers.
        {{{"mc0/ue_count", "0\n"}, {"mc0/ce_count", "0\n"}, {"mc0/dimm0/dimm_ce_count", ""}, {"mcx/ce_count", "1\n"}},
         false},
    };
    for (const auto& c : cases) {
        // Removes counters left by the previous case, since one leftover count would turn a false
        // result into true.
        std::filesystem::remove_all(root / edac);
        for (const auto& [file, count] : c.counters) root.Write(edac + std::string(file), count);
        // Names the case in failure messages by its last counter file, as the cases have no
        // titles.
        const std::string place = c.counters.empty() ? "none" : c.counters.back().first;
        // The second call must give the same answer, so reading the counters may not clear them or
        // remember them as already reported.
        for (int asking = 0; asking < 2; ++asking) {  // what is logged stays logged
            // Starts with 7 in both fields, so a field the call fails to fill in shows up against
            // the expected 99.
            _CORRECTED_MEMORY_INFO info{7, 7, {}};
            ASSERT_EQ(dvmWasMemoryCorrected(&info), c.corrected) << place;
            // Without an error the contents of info are not specified here, so they are not
            // checked.
            if (!c.corrected) continue;
            EXPECT_EQ(info.board, 99) << place;
            EXPECT_EQ(info.dimm, 99) << place;
        }
    }
}

// Each module's counts and label and then its controller's counts, which hold the modules' and
// those that no module holds, in the order of EDAC's numbers, which stay EDAC's; without a memory
// controller there are no counts at all.
TEST_F(LinuxMachine, ErrorCountsAreEdacsCountsAndLabelsOfEachModuleAndController) {
    const char* const edac = "sys/devices/system/edac/mc/";
    std::vector<MemoryErrorCount> counts;
    // Neither an absent directory nor one holding only entries such as power may pass for a
    // machine that counted no errors: both must return false.
    EXPECT_FALSE(dvmGetMemoryErrorCounts(counts));
    root.Write(edac + std::string("power/control"), "auto\n");
    EXPECT_FALSE(dvmGetMemoryErrorCounts(counts));

    // The names are chosen so that text order and number order differ: dimm10 sorts before dimm9
    // and mc10 before mc2 as text, but the expected rows have 9 before 10 and 2 before 10.
    for (const auto& [file, count] : std::vector<std::pair<const char*, const char*>>{
             {"mc0/ce_count", "7\n"},
             {"mc0/ue_count", "3\n"},
             {"mc0/dimm10/dimm_ce_count", "5\n"},
             {"mc0/dimm10/dimm_ue_count", "2\n"},
             {"mc0/dimm10/dimm_label", "BANK 0 PROC 2 DIMM 1\n"},
             {"mc0/dimm9/dimm_ce_count", "0\n"},  // no uncorrected count: the driver counts none
             {"mc0/dimm9/dimm_label", "\n"},
             {"mc10/ce_count", "0\n"},
             {"mc10/ue_count", "0\n"},
             {"mc10/dimm0/dimm_ce_count", "0\n"},  // no label
             {"mc2/ce_count", "0\n"},
             {"mc2/ue_count", "1\n"},
         })
        root.Write(edac + std::string(file), count);
    ASSERT_TRUE(dvmGetMemoryErrorCounts(counts));
    // A row with kControllerCount as its module holds the controller's totals and follows its
    // modules. For controller 0 these are 7 and 3, of which module 10 holds 5 and 2, so 2
    // corrected and 1 uncorrected belong to no module. A missing uncorrected count of a module
    // reads as 0, and a missing or blank label as an empty one.
    const struct {
        int32_t controller, module;
        uint64_t corrected, uncorrected;
        const char* label;
    } expected[] = {
        {0, 9, 0, 0, ""},
        {0, 10, 5, 2, "BANK 0 PROC 2 DIMM 1"},
        {0, kControllerCount, 7, 3, ""},
        {2, kControllerCount, 0, 1, ""},
        {10, 0, 0, 0, ""},
        {10, kControllerCount, 0, 0, ""},
    };
    // Has to stop the test on a mismatch, because the loop runs to counts.size() and indexes
    // expected with it.
    ASSERT_EQ(counts.size(), std::size(expected));
    for (size_t i = 0; i < counts.size(); ++i) {
        const MemoryErrorCount& c = counts[i];
        // Tells the caller that board and dimm are EDAC's numbers here and not the firmware's.
        EXPECT_TRUE(c.counterNumbering) << i;
        EXPECT_EQ(c.board, expected[i].controller) << i;
        EXPECT_EQ(c.dimm, expected[i].module) << i;
        EXPECT_EQ(c.corrected, expected[i].corrected) << i;
        EXPECT_EQ(c.uncorrected, expected[i].uncorrected) << i;
        EXPECT_EQ(c.label, expected[i].label) << i;
    }
}

// A controller whose counts cannot be read leaves the machine's errors unknown: no count of it
// is given as though it had counted none.
TEST_F(LinuxMachine, AControllerCountThatCannotBeReadLeavesNoCounts) {
    const char* const edac = "sys/devices/system/edac/mc/";
    // Unlike a module's count, a controller's may not be missing. In the last case mc0 is
    // complete, yet the missing uncorrected count of mc1 makes the whole call return false.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> counters;
    } cases[] = {
        {"no uncorrected count", {{"mc0/ce_count", "0\n"}}},
        {"a corrected count that is no number", {{"mc0/ce_count", "many\n"}, {"mc0/ue_count", "0\n"}}},
        {"one of two controllers", {{"mc0/ce_count", "0\n"}, {"mc0/ue_count", "0\n"}, {"mc1/ce_count", "1\n"}}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(root / edac);
        for (const auto& [file, count] : c.counters) root.Write(edac + std::string(file), count);
        std::vector<MemoryErrorCount> counts;
        EXPECT_FALSE(dvmGetMemoryErrorCounts(counts)) << c.what;
    }
}

// The scratch root holds no device file. Sending a request then reports 0, and the event log comes
// back as a document without records, while a reboot raises.
TEST_F(LinuxMachine, WithoutAnIpmiDeviceNothingAnswers) {
    EXPECT_FALSE(dvmIsIpmiAvailable());
    uint8_t none = 0;
    IPMI_CMD_REQUEST request{0x06, 0x01, &none, 0};
    IPMI_CMD_RESPONSE response{};
    EXPECT_EQ(dvmSendRequestIpmi(&request, &response), 0);
    EXPECT_TRUE(XmlObject(dvmSelGetLog(true)).FindObjects("structure").empty());
    EXPECT_THROW(dvmReboot(), KelError);
    EXPECT_EQ(dvmIsOnline(), 1);
    EXPECT_EQ(dvmIsFactory() + dvmIsDiagsCD() + dvmIsSurveyOnly(), 0);
}

/// The installed memory that the document's devices add up to, in KiB.
uint64_t DocumentMemoryKilobytes(XmlObject smbios) {
    uint64_t total = 0;
    for (const XmlObject* device : smbios.FindMatchingObjects("structure", "@type='17'")) {
        // A device with an extended size is counted by that alone, in MiB. Adding the size word as
        // well would count 32767 MiB twice over.
        const std::string extended = device->GetXpathValue("property[@name='extendedSize']/@raw", "");
        const uint64_t size = std::stoull(device->GetXpathValue("property[@name='size']/@raw", "0"));
        if (!extended.empty()) {
            total += std::stoull(extended) << 10;
        } else if (size != 0xFFFF) {
            // With the top bit set the other 15 bits are KiB already; otherwise the word is MiB,
            // so 384 becomes 393216 KiB. The unknown size 0xFFFF adds nothing and must be ruled
            // out first, as its top bit is set too.
            total += size & 0x8000 ? size & 0x7FFF : size << 10;
        }
    }
    return total;
}

TEST(LinuxMachineHere, SmbiosHoldsAtLeastTheMemoryThatTheKernelManages) {
    // Built without a root, so it reads the files of the system that runs the test.
    const InstalledMachine installed(std::make_unique<host::LinuxMachine>());
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t memTotal = 0;
    while (meminfo >> key && key != "MemTotal:") meminfo.ignore(1 << 10, '\n');
    meminfo >> memTotal;
    // If the key was not found, memTotal stays 0 and the comparison below would hold for any
    // document.
    ASSERT_GT(memTotal, 0u);
    // Not an equality: the kernel's MemTotal leaves out memory it reserved at boot, so the
    // installed memory is usually larger.
    EXPECT_GE(DocumentMemoryKilobytes(XmlObject(dvmGetSmbiosInfo())), memTotal);
}

}  // namespace
