/*
 * Checks the memory-protection data that TotalMemoryDevice adds to an XML element from three
 * sources on a scripted machine: the driver's property text, a named variable and a binary
 * configuration record. A case fills these in, calls GetResilientInfo, GetZelConfig or GetZelInfo,
 * and compares the names and values in the structure added. What the driver says about support is
 * kept in SupportedFlag, which outlives a call and is shared between tests, so the fixture clears
 * it at both ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/xml.h"
#include "memory/memory_protection_info.h"
#include "memory/support/identification_bench.h"
#include "memory/total_memory_device.h"

namespace {

using identification::ChildNames;
using identification::PropertyValue;
using identification::Smbios;

class MemoryProtectionInfo : public identification::Bench {
protected:
    MemoryProtectionInfo() { SupportedFlag.fill(false); }
    ~MemoryProtectionInfo() override { SupportedFlag.fill(false); }

    /// The driver's properties, each a name and a value, with the counts given first.
    static std::string Driver(const std::vector<std::pair<std::string, std::string>>& properties,
                              const std::string& cartridges = "2", const std::string& modules = "8") {
        std::string text = "<resilientMemory>";
        const auto add = [&](const std::string& name, const std::string& value) {
            text += "<property name='" + name + "' caption='" + name + " caption' value='" + value + "'/>";
        };
        add("numberOfCartridges", cartridges);
        add("numberOfModules", modules);
        for (const auto& [name, value] : properties) add(name, value);
        return text + "</resilientMemory>";
    }

    /// The resilient-memory structure that the device adds, if it adds one.
    std::optional<XmlObject> ResilientStructure() {
        // A fresh element means that a child can come only from this call. Some cases call this
        // just for its effect on SupportedFlag.
        XmlObject element;
        device.GetResilientInfo(element);
        if (element.Children().empty()) return std::nullopt;
        return element.Children().front();
    }

    TotalMemoryDevice device;
};

TEST_F(MemoryProtectionInfo, ReportsTheCountsAndTheConfigurationOfSupportedFeatures) {
    // Spare support is stated after its configuration, so support has to be gathered before
    // anything is filtered. Raid is configured but left out because its support is NO; verify
    // stays because 1 counts as support. Names match in either case and keep the driver's
    // spelling, while the value yes comes out as Yes.
    machine.resilient = Driver({{"configuredForOnlineSpare", "No"},
                                {"supportsOnlineSpare", "Yes"},
                                {"configuredForRaid", "Yes"},
                                {"supportsRaid", "NO"},
                                {"CONFIGUREDFORVERIFY", "yes"},
                                {"supportsVerify", "1"}});
    const std::optional<XmlObject> structure = ResilientStructure();
    ASSERT_TRUE(structure);
    EXPECT_EQ(structure->GetAttributeValue(xmldef::name, ""), xmldef::resilientMemory);
    EXPECT_EQ(structure->GetAttributeValue(xmldef::techDetail, ""), "1");
    EXPECT_EQ(ChildNames(*structure), (std::vector<std::string>{"numberOfCartridges", "numberOfModules",
                                                                "configuredForOnlineSpare", "CONFIGUREDFORVERIFY"}));
    EXPECT_EQ(PropertyValue(*structure, "numberOfModules"), "8");
    EXPECT_EQ(PropertyValue(*structure, "configuredForOnlineSpare"), "No");
    EXPECT_EQ(PropertyValue(*structure, "CONFIGUREDFORVERIFY"), "Yes");
    EXPECT_TRUE(SupportedFlag[3]);
    EXPECT_FALSE(SupportedFlag[1]);
}

TEST_F(MemoryProtectionInfo, SupportOnceSaidHoldsUntilTheDriverSaysOtherwise) {
    machine.resilient = Driver({{"supportsRaid", "Yes"}});
    // The result is dropped: the call sets the Raid flag, on which the next text relies, as it
    // states no support itself.
    ResilientStructure();
    machine.resilient = Driver({{"configuredForRaid", "Yes"}});
    EXPECT_EQ(ChildNames(*ResilientStructure()).back(), "configuredForRaid");
    machine.resilient = Driver({{"supportsRaid", "no"}, {"configuredForRaid", "Yes"}});
    EXPECT_EQ(ChildNames(*ResilientStructure()).back(), "numberOfModules");
}

TEST_F(MemoryProtectionInfo, NoStructureOutsideTheCountLimitsOrOnAWorkstation) {
    // Up to 15 cartridges and 2 to 1023 modules are accepted, and a cartridge count of 0 or none
    // does not prevent the structure. Read as hexadecimal, 400H is 1024, one past the limit,
    // whereas a decimal 400 would lie within it.
    const struct {
        std::string cartridges, modules;
        bool workstation, reported;
    } cases[] = {
        {"15", "2", false, true},    {"0", "1023", false, true},  {"16", "8", false, false}, {"2", "1", false, false},
        {"2", "1024", false, false}, {"2", "400H", false, false}, {"2", "8", true, false},   {"", "8", false, true},
    };
    for (const auto& each : cases) {
        SupportedFlag.fill(false);
        machine.resilient = Driver({{"supportsHotAdd", "Yes"}}, each.cartridges, each.modules);
        machine.smbios = each.workstation ? Smbios({"<structure type='1' name='sysInfo'><property name='productName' "
                                                    "value='WorkStation'/></structure>"})
                                          : Smbios();
        EXPECT_EQ(ResilientStructure().has_value(), each.reported) << each.cartridges << "/" << each.modules;
        // The driver's statement of support is taken in even where no structure is reported. The
        // flags are cleared for each case, so this one was set by the call above.
        EXPECT_TRUE(SupportedFlag[7]);
    }
}

TEST_F(MemoryProtectionInfo, WithoutTheDriversPropertiesThereIsNoStructure) {
    machine.resilient = "";
    EXPECT_FALSE(ResilientStructure());
}

TEST_F(MemoryProtectionInfo, ConfigurationSupportIsTheClearBitsOfTheVariablesNinthByte) {
    // 0x05 has bits 0 and 2 set and gives No, Yes, No; 0xFA is its complement and gives the
    // opposite. A variable too short for a ninth byte gives Yes throughout, while a missing
    // variable gives No throughout.
    const struct {
        std::optional<std::vector<uint8_t>> variable;
        std::vector<std::string> values;  // online spare, single-card mirror, dual-card mirror
    } cases[] = {
        {std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0x05}, {"No", "Yes", "No"}},
        {std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0xFA}, {"Yes", "No", "Yes"}},
        {std::vector<uint8_t>{1, 2, 3, 4}, {"Yes", "Yes", "Yes"}},
        {std::nullopt, {"No", "No", "No"}},
    };
    for (const auto& each : cases) {
        machine.variables.clear();
        if (each.variable) machine.variables["VZSBKT"] = *each.variable;
        XmlObject element;
        device.GetZelConfig(element);
        ASSERT_EQ(element.Children().size(), 1u);
        const XmlObject& structure = element.Children().front();
        EXPECT_EQ(structure.GetAttributeValue(xmldef::name, ""), "zelConfigurationSupport");
        EXPECT_EQ(ChildNames(structure),
                  (std::vector<std::string>{"onlineSpareSupport", "singleMirrorSupport", "dualMirrorSupport"}));
        std::vector<std::string> values;
        for (const XmlObject& property : structure.Children())
            values.push_back(property.GetAttributeValue("value", ""));
        EXPECT_EQ(values, each.values);
    }
}

std::vector<uint8_t> ConfigurationRecord(const std::vector<std::pair<size_t, uint32_t>>& words) {
    // The record is 116 zero bytes, so words not listed read as 0. An offset must be at most 112
    // for its four bytes to fit; memcpy writes them in the host's byte order and needs no
    // alignment.
    std::vector<uint8_t> record(116);
    for (const auto& [offset, value] : words) std::memcpy(record.data() + offset, &value, sizeof value);
    return record;
}

TEST_F(MemoryProtectionInfo, ProtectionModesAreOnWhenBothWordsOfTheirPairAre) {
    // Empty content is enough: the variable only has to exist for the record to be read.
    machine.variables["VZSBKT"] = {};
    // Two pairs are complete, 84 with 88 and 100 with 104, and 7, 2 and 3 count as on just as 1
    // does. The word at 16 is 0 and 28 is set without a partner, so those modes stay off.
    machine.zelConfiguration = ConfigurationRecord({{84, 1}, {88, 7}, {12, 1}, {16, 0}, {28, 1}, {100, 2}, {104, 3}});
    XmlObject element;
    device.GetZelInfo(element);
    const XmlObject& structure = element.Children().front();
    EXPECT_EQ(structure.GetAttributeValue(xmldef::name, ""), "memoryProtection");
    EXPECT_EQ(ChildNames(structure), (std::vector<std::string>{"advancedEcc", "onlineSpare", "singleBoardMirrored",
                                                               "dualBoardMirrored", "raidSpare", "mirrored"}));
    std::vector<std::string> values;
    for (const XmlObject& property : structure.Children()) values.push_back(property.GetAttributeValue("value", ""));
    EXPECT_EQ(values, (std::vector<std::string>{"Yes", "No", "No", "No", "No", "Yes"}));
}

TEST_F(MemoryProtectionInfo, WithoutTheVariableNoModeIsOnAndTheRecordIsNotAskedFor) {
    // The pair at 84 and 88 is on in this record, so a Yes would appear if it were consulted in
    // spite of the missing variable.
    machine.zelConfiguration = ConfigurationRecord({{84, 1}, {88, 1}});
    XmlObject element;
    device.GetZelInfo(element);
    EXPECT_EQ(machine.zelConfigurationReads, 0);
    for (const XmlObject& property : element.Children().front().Children())
        EXPECT_EQ(property.GetAttributeValue("value", ""), "No");
}

}  // namespace
