#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/xml.h"
#include "memory/support/identification_bench.h"
#include "memory/total_memory_device.h"

namespace {

using identification::MemoryDevice;
using identification::PropertyValue;
using identification::Smbios;

class SmbiosMemoryFacts : public identification::Bench {
protected:
    TotalMemoryDevice device;
};

std::string Cache(const std::string& raw) {
    return "<structure type='7'><property name='installedCacheSize' value='' raw='" + raw + "'/></structure>";
}

TEST_F(SmbiosMemoryFacts, CacheSizeIsTheFirstCachesInstalledSizeButNeverBelowAPage) {
    const struct {
        std::string smbios;
        uint32_t bytes;
    } cases[] = {
        {"<structure name='SMBIOS'/>", 4096},
        {Smbios({Cache("2")}), 4096},
        {Smbios({Cache("512")}), 524288},
        {Smbios({Cache("32768"), Cache("512")}), 33554432},
        {Smbios({Cache("")}), 4096},
        {Smbios({Cache("none")}), 4096},
        {Smbios({"<structure type='7'/>"}), 4096},
        // Larger than the field holds: the most it can say, not a small number.
        {Smbios({Cache("8388608")}), 0xFFFFFC00},
    };
    for (const auto& each : cases) {
        device.GetMaxCacheSize(each.smbios);
        EXPECT_EQ(device.mMaxCacheSize, each.bytes) << each.smbios;
    }
}

TEST_F(SmbiosMemoryFacts, InterleavingIsOnWhenDevicesShareASet) {
    const struct {
        std::vector<std::string> sets;
        int devices, distinctSets;
        bool interleaved;
    } cases[] = {
        {{}, 0, 0, false},
        {{"1", "1", "2", "2"}, 4, 2, true},
        {{"1", "2", "3", "4"}, 4, 4, false},
        {{"0", "0", "0", "0"}, 4, 1, true},
        // A set that does not read as a number counts as set 0.
        {{"x", "0"}, 2, 1, true},
        {{"x", "5"}, 2, 2, false},
    };
    for (const auto& each : cases) {
        std::vector<std::string> structures;
        for (const std::string& set : each.sets) structures.push_back(MemoryDevice("0", "24", set));
        const std::string smbios = Smbios(structures);
        EXPECT_EQ(device.DimmCount(smbios), each.devices) << smbios;
        EXPECT_EQ(device.DimmSetCount(smbios), each.distinctSets) << smbios;
        EXPECT_EQ(device.InterleaveModeIsEnabled(smbios), each.interleaved) << smbios;
    }
}

TEST_F(SmbiosMemoryFacts, DualChannelModeComesFromTheFirstChannelModeStructure) {
    const auto mode = [](const std::string& value) {
        return "<structure type='208'><property name='ddrDualChannelMemory' value='" + value + "'/></structure>";
    };
    const struct {
        std::string smbios;
        bool available;
        unsigned int mode;
    } cases[] = {
        {"<structure name='SMBIOS'/>", false, 0}, {Smbios({"<structure type='208'/>"}), false, 0},
        {Smbios({mode("1")}), true, 1},           {Smbios({mode("2"), mode("1")}), true, 2},
        {Smbios({mode("255")}), true, 255},       {Smbios({mode("257")}), true, 1},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(device.DualChannelInfoAvailable(each.smbios), each.available) << each.smbios;
        EXPECT_EQ(device.GetDualChannelMode(each.smbios), each.mode) << each.smbios;
    }
}

TEST_F(SmbiosMemoryFacts, MemoryTypeIsThatOfTheFirstPopulatedDevice) {
    const struct {
        std::vector<std::string> devices;
        bool ddr2Fbd, ddr3;
    } cases[] = {
        {{MemoryDevice("4096", "24"), MemoryDevice("4096", "20")}, false, true},
        {{MemoryDevice("4096", "20"), MemoryDevice("4096", "24")}, true, false},
        {{MemoryDevice("0", "24"), MemoryDevice("2048", "20")}, true, false},
        {{MemoryDevice("", "24"), MemoryDevice("2048", "20")}, true, false},
        // A size that the firmware does not know is no module to go by.
        {{MemoryDevice("65535", "24"), MemoryDevice("2048", "20")}, true, false},
        // Sizes of 32 GB and more stand in the extended size; the word is not zero.
        {{MemoryDevice("32767", "24")}, false, true},
        {{MemoryDevice("33280", "24")}, false, true},  // 512 KB
        {{MemoryDevice("4096", "26"), MemoryDevice("4096", "24")}, false, false},
        {{"<structure type='17'><property name='size' raw='4096'/></structure>", MemoryDevice("4096", "24")},
         false,
         true},
        {{}, false, false},
    };
    for (const auto& each : cases) {
        machine.smbios = Smbios(each.devices);
        device.mDdr2Fbd = device.mDdr3 = true;
        device.IsMemTypeDDR2FBD();
        EXPECT_EQ(device.mDdr2Fbd, each.ddr2Fbd) << machine.smbios;
        EXPECT_EQ(device.mDdr3, each.ddr3) << machine.smbios;
    }
}

TEST_F(SmbiosMemoryFacts, HundredSeriesIsAnXr1OrZt1ModelNumberedFrom100To199) {
    const struct {
        std::optional<std::string> name;
        bool hundredSeries;
    } cases[] = {
        {"xr150", true},
        {"Server XR150 G5", true},
        {"server zt185", true},
        {"ZT199", true},
        {"server xr1000", false},
        {"serverxr150", false},  // a model name starts the text or follows a blank
        {"serverxr150 zt120", true},
        {"xr1", false},
        {"xr1a", false},
        {"server xr12345678901234567890", false},
        {"workstation", false},
        {std::nullopt, false},
    };
    for (const auto& each : cases) {
        machine.smbios = each.name ? Smbios({"<structure type='1' name='sysInfo'><property name='productName' value='" +
                                             *each.name + "'/></structure>"})
                                   : Smbios();
        EXPECT_EQ(device.Is100Product(), each.hundredSeries) << each.name.value_or("(none)");
    }
}

struct Register {
    int offset, width;
    uint32_t value;
};

TEST_F(SmbiosMemoryFacts, EnabledMemoryFollowsTheRecognisedControllersRule) {
    constexpr uint16_t kOn = 0x0003;  // a DRAM range enabled for reading and writing
    const struct {
        const char* name;
        int bus, device, function;
        std::vector<Register> registers;
        const char* megabytes;  // null: no property
    } cases[] = {
        {"hub, highest range", 0, 0x10, 1, {{0, 4, 0x25F08086}, {0x80, 2, 0x10}, {0x88, 2, 0x4F}}, "1024 Mbytes"},
        {"hub, middle range", 0, 0x10, 1, {{0, 4, 0x25F08086}, {0x80, 2, 0x10}, {0x84, 2, 0x20}}, "512 Mbytes"},
        {"hub, lowest range", 0, 0x10, 1, {{0, 4, 0x25F08086}, {0x80, 2, 0x10}}, "256 Mbytes"},
        {"hub, no range", 0, 0x10, 1, {{0, 4, 0x25F08086}}, "0 Mbytes"},
        {"Opteron, one range", 0, 0x18, 1, {{0, 4, 0x11011022}, {0x40, 2, kOn}, {0x46, 2, 0x3F}}, "1024 Mbytes"},
        {"Opteron, two ranges",
         0,
         0x18,
         1,
         {{0, 4, 0x12011022}, {0x40, 2, kOn}, {0x46, 2, 0x3F}, {0x48, 2, kOn}, {0x4A, 2, 0x40}, {0x4E, 2, 0xBF}},
         "3072 Mbytes"},
        {"Opteron, a range only readable",
         0,
         0x18,
         1,
         {{0, 4, 0x11011022}, {0x40, 2, kOn}, {0x46, 2, 0x3F}, {0x48, 2, 0x1}, {0x4A, 2, 0x40}, {0x4E, 2, 0xBF}},
         "1024 Mbytes"},
        {"Opteron, last range",
         0,
         0x18,
         1,
         {{0, 4, 0x11011022}, {0x78, 2, kOn | 0x0100}, {0x7A, 2, 0x100}, {0x7E, 2, 0x10F}},
         "256 Mbytes"},
        {"host bridge in 64 MB", 0, 0, 0, {{0, 4, 0x29F08086}, {0xA0, 2, 0x20}}, "2048 Mbytes"},
        {"host bridge in 128 MB", 0, 0, 0, {{0, 4, 0x27788086}, {0xA0, 2, 0x20}}, "4096 Mbytes"},
        {"hub, larger of two", 0, 0x10, 1, {{0, 4, 0x65F08086}, {0x80, 2, 0x3F}, {0x84, 2, 0x1F}}, "768 Mbytes"},
        {"hub, larger of two, other", 0, 0x10, 1, {{0, 4, 0x40308086}, {0x80, 2, 0x10}, {0x84, 2, 0x2F}}, "512 Mbytes"},
        {"unknown controller", 0, 0, 0, {{0, 4, 0x12348086}}, nullptr},
    };
    for (const auto& each : cases) {
        machine.pci.clear();
        for (const Register& reg : each.registers)
            machine.SetPci(each.bus, each.device, each.function, reg.offset, reg.width, reg.value);
        XmlObject element;
        device.GetEnabledMemorySize(element);
        if (each.megabytes == nullptr) {
            EXPECT_TRUE(element.Children().empty()) << each.name;
        } else {
            EXPECT_EQ(PropertyValue(element, "enabledSize"), each.megabytes) << each.name;
        }
    }
}

TEST_F(SmbiosMemoryFacts, FirstRecognisedControllerWins) {
    machine.SetPci(0, 0x10, 1, 0, 4, 0x25F08086);
    machine.SetPci(0, 0x10, 1, 0x80, 2, 0x10);
    machine.SetPci(0, 0, 0, 0, 4, 0x29F08086);
    machine.SetPci(0, 0, 0, 0xA0, 2, 0x20);
    XmlObject element;
    device.GetEnabledMemorySize(element);
    EXPECT_EQ(PropertyValue(element, "enabledSize"), "256 Mbytes");
}

}  // namespace
