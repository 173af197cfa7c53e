// A compare mismatch: its details log entry, the DIMM that holds the failing word, and the host
// error that reports it.
#include "memory/private/memory_error.h"

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <utility>

#include "host/hardware.h"
#include "host/text.h"
#include "memory/mem_device.h"

namespace {

char kDetailsLogName[] = "quenlar-details.log";

constexpr char kSeparator[] = "-------------------------------\n";
constexpr uint64_t kBytesPerKilobyte = 1024;

// A log that cannot be opened costs its entry, never the report of the mismatch.
void AppendToDetailsLog(const std::string& description) {
    std::ofstream log(dbgfilename, std::ios::app);
    if (!log) return;
    log << kSeparator << description << '\n' << kSeparator;
}

std::span<MemDevice* const> Records(MemDevice** devices, int count) {
    if (devices == nullptr || count <= 0) return {};
    return {devices, static_cast<std::size_t>(count)};
}

}  // namespace

char* dbgfilename = kDetailsLogName;

MemoryError::MemoryError(void* address, unsigned long long expected, unsigned long long actual,
                         const std::string& description, unsigned long long seed)
    : physicalAddress(GetPhysicalAddressFromVirtual(address)), expected(expected), actual(actual) {
    SetSeed(seed);
    AppendToDetailsLog(description);
}

MemoryError::MemoryError(void* address, unsigned long long expected, unsigned long long actual,
                         const std::string& description, std::string errorType)
    : physicalAddress(GetPhysicalAddressFromVirtual(address)),
      expected(expected),
      actual(actual),
      errorType(std::move(errorType)) {
    AppendToDetailsLog(description);
}

MemoryError::~MemoryError() = default;

// Only a record's first range is consulted, and every record that holds the address is named.
std::string MemoryError::GetFailingDimmString(MemDevice** devices, int count) const {
    dbgprintf("quenl line %d, PhysicalAddress: %llx\n", __LINE__, static_cast<unsigned long long>(physicalAddress));
    std::string dimms;
    for (const MemDevice* record : Records(devices, count)) {
        const uint64_t start = record->startAddr0 * kBytesPerKilobyte;
        const uint64_t end = record->endAddr0 * kBytesPerKilobyte;
        dbgprintf("quenl line %d, StartAdrK: %x,  EndAdrK: %x\n", __LINE__, static_cast<uint32_t>(start),
                  static_cast<uint32_t>(end));
        if (start <= physicalAddress && physicalAddress < end) dimms += record->bankLocator + " - " + record->dimmName;
    }
    return dimms;
}

KelError MemoryError::GetKelError(MemDevice** devices, int count) const {
    const std::string seedText = strprintf("%u", static_cast<uint32_t>(seed));
    const std::string description =
        GetFailingDimmString(devices, count) + ", " +
        strprintf("%s 0x%llx, ", Translate("Failed address").c_str(),
                  static_cast<unsigned long long>(physicalAddress)) +
        strprintf("%s 0x%llx, ", Translate("Expected").c_str(), static_cast<unsigned long long>(expected)) +
        strprintf("%s 0x%llx", Translate("Actual").c_str(), static_cast<unsigned long long>(actual)) +
        ",Seed: " + seedText;
    return KelError("Memory compare mismatch", description, seedText);
}
