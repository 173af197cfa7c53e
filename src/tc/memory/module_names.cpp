#include "memory/module_names.h"

#include <algorithm>

#include "host/text.h"
#include "memory/mem_device.h"

namespace {

std::string BankAndDimm(const MemDevice& record) {
    return record.bankLocator + " - " + record.dimmName;
}

/// A module's name and, where the name is shared, what is said of it besides.
struct Naming {
    std::string name;
    std::string said;  // empty where the name alone tells the module
};

// The naming rules give one name to sockets that the firmware tells apart ("ChannelA-DIMM0" and
// "ChannelB-DIMM0" are both DIMM 0): there the firmware's locator says which module is meant, and
// where that is shared too ("DIMM 1" of two channels), its bank locator before it. Where the
// firmware gives the same texts for several modules, repeating them would tell the operator
// nothing: what is said is how many modules it fits instead.
Naming NameAmong(const MemDevice& record, std::span<MemDevice* const> records) {
    const std::string name = BankAndDimm(record);
    bool nameShared = false, locatorShared = false;
    int alike = 1;
    for (const MemDevice* other : PresentModules(records)) {
        if (other == &record || BankAndDimm(*other) != name) continue;
        nameShared = true;
        if (other->deviceLocator != record.deviceLocator) continue;
        locatorShared = true;
        if (other->firmwareBankLocator == record.firmwareBankLocator) ++alike;
    }
    if (!nameShared) return {name, ""};
    std::string locator = record.deviceLocator;
    if (locatorShared && !record.firmwareBankLocator.empty())
        locator = locator.empty() ? record.firmwareBankLocator : record.firmwareBankLocator + " " + locator;
    if (alike == 1) return {name, locator};
    std::string said = locator.empty() || locator == record.dimmName ? "" : locator + ", ";
    said += strprintf("%s %d %s", Translate("one of").c_str(), alike,
                      Translate("modules that the firmware does not tell apart").c_str());
    return {name, said};
}

bool HasNumbers(const MemDevice& module, int board, int dimm) {
    return module.bankNumber == board && module.moduleNumber == dimm;
}

}  // namespace

std::string DimmText(const MemDevice& record) {
    return Translate("DIMM") + " = " + record.deviceLocator + ", ";
}

std::vector<const MemDevice*> PresentModules(std::span<MemDevice* const> records) {
    std::vector<const MemDevice*> modules;
    for (const MemDevice* record : records)
        if (record != nullptr && record->IsModule() && record->sizeK > 0) modules.push_back(record);
    return modules;
}

std::string ModuleText(const MemDevice& record, std::span<MemDevice* const> records) {
    const Naming naming = NameAmong(record, records);
    return naming.said.empty() ? naming.name : naming.name + " (" + naming.said + ")";
}

std::string NumberedModuleText(const std::string& numbers, const MemDevice& record,
                               std::span<MemDevice* const> records) {
    const bool others = std::ranges::any_of(PresentModules(records), [&](const MemDevice* module) {
        return module != &record && HasNumbers(*module, record.bankNumber, record.moduleNumber);
    });
    if (!others) return numbers;
    const Naming naming = NameAmong(record, records);
    return numbers + " (" + naming.name + (naming.said.empty() ? "" : ", " + naming.said) + ")";
}

std::string NumberedModuleText(const std::string& numbers, int board, int dimm, std::span<MemDevice* const> records) {
    const auto numbered = std::ranges::count_if(
        PresentModules(records), [&](const MemDevice* module) { return HasNumbers(*module, board, dimm); });
    if (numbered <= 1) return numbers;
    return numbers + strprintf(" (%s %td %s)", Translate("one of").c_str(), numbered,
                               Translate("modules with these numbers").c_str());
}
