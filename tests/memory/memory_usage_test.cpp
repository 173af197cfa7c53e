#include "memory/private/memory_usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Values(const XmlObject& element) {
    std::vector<std::string> values;
    for (const XmlObject& property : element.Children()) {
        EXPECT_EQ(property.GetAttributeValue(xmldef::techDetail, ""), "1");
        values.push_back(property.GetAttributeValue(xmldef::name, "") + "=" +
                         property.GetAttributeValue(xmldef::value, ""));
    }
    return values;
}

TEST(MemoryUsage, ShowsEachFigureInKilobytesOfItsUnit) {
    const struct {
        unsigned int unit;
        std::vector<std::string> values;
    } cases[] = {
        // Counts in bytes: 0 and 1 both mean a unit of one byte.
        {0,
         {"totalRam=2048 Kbytes", "freeRam=1 Kbytes", "sharedRam=0 Kbytes", "bufferRam=3 Kbytes", "totalSwap=4 Kbytes",
          "freeSwap=0 Kbytes", "totalHigh=0 Kbytes", "freeHigh=0 Kbytes", "memUnit=0"}},
        {1,
         {"totalRam=2048 Kbytes", "freeRam=1 Kbytes", "sharedRam=0 Kbytes", "bufferRam=3 Kbytes", "totalSwap=4 Kbytes",
          "freeSwap=0 Kbytes", "totalHigh=0 Kbytes", "freeHigh=0 Kbytes", "memUnit=1"}},
        // Counts in pages: a count below 1024 pages shows as 0.
        {4096,
         {"totalRam=8388608 Kbytes", "freeRam=4096 Kbytes", "sharedRam=0 Kbytes", "bufferRam=12288 Kbytes",
          "totalSwap=16384 Kbytes", "freeSwap=0 Kbytes", "totalHigh=0 Kbytes", "freeHigh=0 Kbytes", "memUnit=4096"}},
    };
    for (const auto& each : cases) {
        struct sysinfo figures {};
        figures.totalram = 2048UL * 1024;
        figures.freeram = 1024 + 1023;
        figures.sharedram = 1023;
        figures.bufferram = 3UL * 1024;
        figures.totalswap = 4UL * 1024;
        figures.mem_unit = each.unit;
        XmlObject element;
        AddMemoryUsage(element, figures);
        EXPECT_EQ(Values(element), each.values) << each.unit;
    }
}

TEST(MemoryUsage, ReportsTheRunningSystemsFigures) {
    XmlObject element;
    GetMemoryUsageInfo(element);
    ASSERT_EQ(element.Children().size(), 9u);
    EXPECT_EQ(element.Children()[0].GetAttributeValue(xmldef::caption, ""), "Total RAM accessible to OS");
    EXPECT_NE(element.Children()[0].GetAttributeValue(xmldef::value, ""), "0 Kbytes");
    EXPECT_GT(FindTotalKMemory(), 0u);
}

}  // namespace
