// A compare mismatch: its details log entry, the DIMM that holds the failing word, and the host
// error that reports it.
#include "memory/private/memory_error.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/files.h"
#include "host/hardware.h"
#include "host/text.h"
#include "memory/mem_device.h"
#include "memory/module_names.h"

namespace {

char kDetailsLogName[] = "quenlar-details.log";

constexpr char kSeparator[] = "-------------------------------\n";

// Without a module to name the text says why, rather than leave the operator a blank to guess at:
// an address that the kernel hides is no address that the firmware could map, and a simulated
// machine's modules are not the ones that hold the memory under test.
std::string FailingModuleText(const std::string& dimms, uint64_t physicalAddress) {
    if (!dimms.empty()) return dimms;
    if (physicalAddress == kHiddenPhysicalAddress)
        return Translate("The kernel hides the failing word's physical address: no memory module can be named");
    if (physicalAddress == kUnplacedPhysicalAddress)
        return Translate(
            "The simulated machine cannot place this machine's memory among the modules that it describes: no memory "
            "module can be named");
    return Translate("The firmware maps no memory module to this address");
}

}  // namespace

char* dbgfilename = kDetailsLogName;

void AppendToDetailsLog(const std::string& text) {
    const host::NamedFile log = host::OpenForWriting(dbgfilename, O_WRONLY | O_CREAT | O_APPEND);
    if (!log) return;
    if (const std::optional<std::string> failure = log.file.Write(text)) host::DebugNotWritten(dbgfilename, *failure);
}

MemoryError::MemoryError(void* address, unsigned long long expected, unsigned long long actual,
                         const std::string& description, unsigned long long seed)
    : physicalAddress(GetPhysicalAddressFromVirtual(address)), expected(expected), actual(actual) {
    SetSeed(seed);
    AppendToDetailsLog(kSeparator + description + '\n' + kSeparator);
}

MemoryError::MemoryError(void* address, unsigned long long expected, unsigned long long actual,
                         const std::string& description, std::string errorType)
    : physicalAddress(GetPhysicalAddressFromVirtual(address)),
      expected(expected),
      actual(actual),
      errorType(std::move(errorType)) {
    AppendToDetailsLog(kSeparator + description + '\n' + kSeparator);
}

MemoryError::~MemoryError() = default;

// Every module that holds the address is named, for interleaved modules share it: any of them may
// hold the failing word. Modules that nothing tells apart are named once.
std::string MemoryError::GetFailingDimmString(MemDevice** devices, int count) const {
    dbgprintf("quenl line %d, PhysicalAddress: %llx\n", __LINE__, static_cast<unsigned long long>(physicalAddress));
    const std::span<MemDevice* const> records = MemDeviceTable(devices, count);
    std::string dimms;
    std::vector<std::string> named;
    for (const MemDevice* record : records) {
        if (record == nullptr) continue;
        dbgprintf("quenl line %d, StartAdrK: %x,  EndAdrK: %x\n", __LINE__,
                  static_cast<uint32_t>(record->startAddr0 * kBytesPerKilobyte),
                  static_cast<uint32_t>(record->endAddr0 * kBytesPerKilobyte));
        if (!record->IsModule() || !record->Holds(physicalAddress)) continue;
        std::string module = ModuleText(*record, records);
        if (std::ranges::find(named, module) != named.end()) continue;
        if (!dimms.empty()) dimms += " " + Translate("or") + " ";
        dimms += module;
        named.push_back(std::move(module));
    }
    return dimms;
}

KelError MemoryError::GetKelError(MemDevice** devices, int count) const {
    const std::string seedText = strprintf("%u", static_cast<uint32_t>(seed));
    const std::string description =
        FailingModuleText(GetFailingDimmString(devices, count), physicalAddress) + ", " +
        strprintf("%s 0x%llx, ", Translate("Failed address").c_str(),
                  static_cast<unsigned long long>(physicalAddress)) +
        strprintf("%s 0x%llx, ", Translate("Expected").c_str(), static_cast<unsigned long long>(expected)) +
        strprintf("%s 0x%llx", Translate("Actual").c_str(), static_cast<unsigned long long>(actual)) +
        ",Seed: " + seedText;
    return KelError("Memory compare mismatch", description, seedText);
}
